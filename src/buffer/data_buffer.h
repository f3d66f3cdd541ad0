// The memory image's routines: allocating its blocks, filling them, their capacity.
#pragma once

#include <cstdint>

#include "core/data_blocks.h"

struct ProgramState;

// Allocates blocks 0..lastBlock and fills the size and algorithm name tables; false
// when the memory for a block could not be had.
bool AllocateBuffer(ProgramState& state);
// Sets every byte of every allocated block to 0xFF.
void FillBuffer(ProgramState& state);
// Bytes the allocated blocks hold: (lastBlock + 1) * 8192.
int32_t BufferCapacity(const ProgramState& state);
