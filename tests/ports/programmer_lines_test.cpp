// Decoding port accesses into the programmer's lines: the read path's halves, and what
// stays unknown.
#include "ports/programmer_lines.h"

#include <gtest/gtest.h>

namespace {

// A SignalLatch write as the layer gives it: the byte, then a pulse on control bit 1.
void LatchSignal(ProgrammerLines& lines, uint8_t value, uint8_t control = 0x0C) {
  DecodeControlRead(lines, control);
  DecodeDataWrite(lines, value);
  for (uint8_t step : {0x02, 0x00, 0x02}) DecodeControlWrite(lines, control | step);
}

TEST(ProgrammerLines, TheTwoHalvesOfAReadMakeTheDeviceByte) {
  struct Case {
    uint8_t upper, lower, byte;
  };
  const Case cases[] = {{0x78, 0x78, 0xFF}, {0x80, 0x80, 0x00}, {0xF8, 0xF8, 0xBB},
                        {0xC0, 0x00, 0x84}};
  for (const Case& c : cases) {
    ProgrammerLines lines;
    LatchSignal(lines, 0x85);  // nibbleSelect 1
    DecodeStatusRead(lines, c.upper);
    LatchSignal(lines, 0x81);
    DecodeStatusRead(lines, c.lower);
    EXPECT_EQ(lines.deviceByte.known, 0xFF);
    EXPECT_EQ(lines.deviceByte.value, c.byte) << int{c.upper} << " " << int{c.lower};
  }
}

TEST(ProgrammerLines, ALowerHalfAloneLeavesTheUpperOneUnknown) {
  ProgrammerLines lines;
  LatchSignal(lines, 0x81);
  DecodeStatusRead(lines, 0x78);
  EXPECT_EQ(lines.deviceByte.known, 0x0F);
  EXPECT_EQ(lines.deviceByte.value, 0x0F);
}

TEST(ProgrammerLines, ALatchClockedWithTheDataLinesAsInputsHoldsUnknownLines) {
  ProgrammerLines lines;
  LatchSignal(lines, 0x81, 0x2C);  // control bit 5: the port does not drive the data lines
  EXPECT_EQ(lines.signalLatch.known, 0x00);
}

TEST(ProgrammerLines, TheCounterIsUnknownUntilReset) {
  ProgrammerLines lines;
  LatchSignal(lines, 0x81);
  LatchSignal(lines, 0xA1);
  EXPECT_FALSE(lines.counterKnown);
  LatchSignal(lines, 0x91);
  LatchSignal(lines, 0x81);
  LatchSignal(lines, 0xA1);
  ASSERT_TRUE(lines.counterKnown);
  EXPECT_EQ(lines.counter, 1u);
}

}  // namespace
