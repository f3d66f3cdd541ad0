// The CRC-16/XMODEM of the worked range: known check values, range bounds, and a
// buffer smaller than the range.
#include "buffer/crc.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer/data_buffer.h"
#include "testing/test_platform.h"

namespace {

// Puts bytes at buffer index 0 on, over a blank image.
void PutBytes(ProgramState& state, const std::string& bytes) {
  for (size_t p = 0; p < bytes.size(); ++p) {
    (*state.DataBuffer[p / kBlockSize])[p % kBlockSize] = static_cast<uint8_t>(bytes[p]);
  }
}

struct CrcCase {
  const char* name;
  std::string bytes;  // from buffer index 0 on; the rest of the image stays 0xFF
  int32_t startAddress;
  int32_t endAddress;
  uint16_t expected;
};

TEST(ComputeCrc, KnownValues) {
  const CrcCase cases[] = {
      {"check string", "123456789", 0, 8, 0x31C3},
      {"abc", "abc", 0, 2, 0x9DD6},
      {"single 0xFF", "", 0, 0, 0x1EF0},
      {"blank 8 KiB", "", 0, 0x1FFF, 0x3063},
      {"blank 16 KiB", "", 0, 0x3FFF, 0xF1EF},
      {"blank 64 KiB", "", 0, 0xFFFF, 0x1D0F},
      {"blank 256 KiB", "", 0, 0x3FFFF, 0xA6E1},
      {"blank 512 KiB", "", 0, 0x7FFFF, 0x0041},
      {"8192 zeros", std::string(8192, '\0'), 0, 0x1FFF, 0x0000},
      // The buffer holds the range from its first byte on, whatever the start address.
      {"start 0x1000 takes indices 0..8", "123456789", 0x1000, 0x1008, 0x31C3},
      {"start 0x1000 takes indices 0..0xFFF", std::string(0x1000, '\0'), 0x1000, 0x1FFF, 0},
      {"end below start takes no byte", "123456789", 9, 8, 0},
  };
  for (const CrcCase& c : cases) {
    TestPlatform t;
    t.StartUpState();
    PutBytes(t.state, c.bytes);
    t.state.startAddress = c.startAddress;
    t.state.endAddress = c.endAddress;
    t.state.crc16 = 0xBEEF;
    ComputeCrc(t.ctx);
    EXPECT_EQ(t.state.crc16, c.expected) << c.name;
  }
}

TEST(ComputeCrc, OnlyBytesInsideTheRangeCount) {
  TestPlatform t;
  t.StartUpState();
  t.state.endAddress = 0x2000;  // buffer indices 0..0x2000, across a block boundary
  ComputeCrc(t.ctx);
  uint16_t before = t.state.crc16;
  (*t.state.DataBuffer[1])[1] = 0x00;  // index 0x2001, just past the range
  ComputeCrc(t.ctx);
  EXPECT_EQ(t.state.crc16, before);
  (*t.state.DataBuffer[1])[0] = 0x00;  // index 0x2000, the last of the range
  ComputeCrc(t.ctx);
  EXPECT_NE(t.state.crc16, before);
}

TEST(ComputeCrc, RangeLargerThanTheBufferCoversOnlyTheAllocatedBlocks) {
  TestPlatform t;
  t.StartUpState();
  t.state.lastBlock = 31;
  AllocateBuffer(t.state);  // blocks 32..63 no longer exist
  FillBuffer(t.state);
  t.state.endAddress = 0x7FFFF;
  ComputeCrc(t.ctx);
  EXPECT_EQ(t.state.crc16, 0xA6E1);  // the 256 KiB the buffer holds
}

TEST(CrcTable, EntriesAreTheRegisterAfterOneByte) {
  EXPECT_EQ(kCrcTable[0], 0x0000);
  EXPECT_EQ(kCrcTable[1], 0x1021);
  EXPECT_EQ(kCrcTable[2], 0x2042);
  EXPECT_EQ(kCrcTable[255], 0x1EF0);
}

}  // namespace
