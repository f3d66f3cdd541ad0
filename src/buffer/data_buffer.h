// The memory image of the device: up to 64 blocks of 8192 bytes, addressed by block
// and offset. Only blocks 0..lastBlock exist; every reader and writer stays inside them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

constexpr int kBlockSize = 8192;
constexpr int kMaxBlocks = 64;

using BufferBlock = std::array<uint8_t, kBlockSize>;
using BlockTable = std::array<std::unique_ptr<BufferBlock>, kMaxBlocks>;

struct ProgramState;

// Allocates blocks 0..lastBlock and fills the size and algorithm name tables; false
// when the memory for a block could not be had.
bool AllocateBuffer(ProgramState& state);
// Sets every byte of every allocated block to 0xFF.
void FillBuffer(ProgramState& state);
// Bytes the allocated blocks hold: (lastBlock + 1) * 8192.
int32_t BufferCapacity(const ProgramState& state);
