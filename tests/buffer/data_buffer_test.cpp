// Allocation and blanking of the memory image.
#include "buffer/data_buffer.h"

#include <gtest/gtest.h>

#include "core/program_state.h"

namespace {

// Every byte of blocks 0..lastBlock equals value.
bool AllocatedBytesAre(const ProgramState& state, uint8_t value) {
  // Stops at lastBlock because the blocks above it are null and must not be dereferenced.
  for (int i = 0; i <= state.lastBlock; ++i) {
    for (uint8_t b : *state.DataBuffer[i]) {
      if (b != value) return false;
    }
  }
  return true;
}

TEST(AllocateBuffer, BlocksUpToLastBlockExistAndNoOthers) {
  struct Case {
    uint8_t lastBlock;
    int32_t capacity;
  };
  // The capacity is (lastBlock + 1) * 8192: 31 gives 32 * 8192 = 262144.
  const Case cases[] = {{63, 524288}, {31, 262144}, {0, 8192}};
  for (const Case& c : cases) {
    ProgramState state;
    state.lastBlock = c.lastBlock;
    AllocateBuffer(state);
    EXPECT_EQ(BufferCapacity(state), c.capacity) << int{c.lastBlock};
    // Runs over all kMaxBlocks entries, so a block too many fails as well as one missing.
    for (int i = 0; i < kMaxBlocks; ++i) {
      EXPECT_EQ(state.DataBuffer[i] != nullptr, i <= c.lastBlock) << "block " << i;
    }
  }
}

TEST(AllocateBuffer, FillsTheNameTables) {
  ProgramState state;
  state.lastBlock = 0;
  AllocateBuffer(state);
  // The index is a size code and the name counts bits: code 13 is 2^13 bytes, which is 64 Kbit.
  // Codes without a name give an empty string.
  EXPECT_EQ(state.sizeNames[13], "64K");
  EXPECT_EQ(state.sizeNames[19], "4M");
  EXPECT_EQ(state.sizeNames[12], "");
  EXPECT_EQ(state.algorithmNames[0], "Quick Pulse");
  EXPECT_EQ(state.algorithmNames[2], "Multiple Verify Quick Pulse");
  EXPECT_EQ(state.algorithmNames[3], "");
}

TEST(FillBuffer, BlanksEveryAllocatedByteAgain) {
  ProgramState state;
  state.lastBlock = 63;
  AllocateBuffer(state);
  FillBuffer(state);
  // Checked once before the writes below, so that the second check proves the refill and not just
  // the first fill.
  EXPECT_TRUE(AllocatedBytesAre(state, 0xFF));
  (*state.DataBuffer[0])[0] = 0x00;
  (*state.DataBuffer[0])[8191] = 0x12;  // last byte of block 0
  (*state.DataBuffer[1])[0] = 0x34;     // index 8192, first of block 1
  (*state.DataBuffer[63])[8191] = 0x56;
  FillBuffer(state);
  EXPECT_TRUE(AllocatedBytesAre(state, 0xFF));
}

}  // namespace
