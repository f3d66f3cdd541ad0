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
