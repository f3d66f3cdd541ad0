// The memory image's routines: allocating its blocks, filling them, their capacity, and
// the walk over the worked range's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/data_blocks.h"

struct ProgramState;

// Allocates blocks 0..lastBlock and fills the size and algorithm name tables; false
// when the memory for a block could not be had.
bool AllocateBuffer(ProgramState& state);
// Sets every byte of every allocated block to 0xFF.
void FillBuffer(ProgramState& state);
// Bytes the allocated blocks hold: (lastBlock + 1) * 8192.
int32_t BufferCapacity(const ProgramState& state);
// Gives visit the worked range's bytes (buffer indices 0..endAddress - startAddress, as
// far as the allocated blocks hold them) in order, one span per block.
void VisitWorkedBytes(const ProgramState& state,
                      const std::function<void(std::span<const uint8_t>)>& visit);
