// Reading a device into the buffer over the simulated programmer.
#include "operations/read_device.h"

#include <gtest/gtest.h>

#include "operation_rig.h"

namespace {

// Gives each address its PatternByte value, so a test can tell from a buffer byte which chip
// address it was read from.
std::vector<uint8_t> PatternChip(int32_t bytes) {
  std::vector<uint8_t> chip(static_cast<size_t>(bytes));
  for (int32_t a = 0; a < bytes; ++a) chip[a] = PatternByte(a);
  return chip;
}

TEST(ReadDevice, ACompleteReadFillsTheBufferAndResetsTheProgrammer) {
  for (const char* answer : {"Y", "y"}) {
    OperationRig rig(PatternChip(8192));
    // An 8192-byte chip ends at 0x1FFF, so the read itself never stores at 0x3000. The 0xFF
    // expected there later can only come from blanking the buffer beforehand.
    rig.Buffer(0x3000) = 0x12;  // beyond the device: blanked
    rig.keys().Type(answer);
    ReadDevice(rig.ctx());
    EXPECT_EQ(rig.state().lastMessage, "Device contents read OK.") << answer;
    EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
    for (int32_t p = 0; p < 8192; ++p) ASSERT_EQ(rig.Buffer(p), PatternByte(p)) << p;
    EXPECT_EQ(rig.Buffer(0x3000), 0xFF);
    EXPECT_EQ(rig.beeps(), 2);  // the question and the end
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
    EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
  }
}

// Buffer positions count from the start address: chip address 0x1000 lands at 0 and 0x1FFF at
// 0xFFF. Everything checked from 0x1000 up must stay blank, which would fail if chip addresses
// were used as buffer indexes.
TEST(ReadDevice, APartialRangeLandsFromBufferIndexZero) {
  OperationRig rig(PatternChip(8192));
  rig.state().startAddress = 0x1000;
  rig.state().endAddress = 0x1FFF;
  rig.keys().Type("Y");
  ReadDevice(rig.ctx());
  EXPECT_EQ(rig.Buffer(0), PatternByte(0x1000));
  EXPECT_EQ(rig.Buffer(0xFFF), PatternByte(0x1FFF));
  for (int32_t p = 0x1000; p < 0x3000; ++p) ASSERT_EQ(rig.Buffer(p), 0xFF) << p;
}

TEST(ReadDevice, SetsTheSocketBeforeTheEnable) {
  OperationRig rig;
  // A one-byte range keeps the trace short enough to compare whole.
  rig.state().endAddress = 0;
  rig.keys().Type("Y");
  ReadDevice(rig.ctx());
  // In order: the reset, the read socket, the enable, one byte read through two status reads, and
  // the closing reset. That last reset starts from the latches the run leaves behind, signal 81
  // and socket 44.
  std::vector<std::string> expected = Join(
      {ResetSteps(0x00, 0x00),
       {"socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50", "socket 04", "ms 50",
        "socket 04", "socket 44", "socket 44"},
       {"enable on", "ms 50", "socket 44", "signal 81"},
       {"signal 85", "status", "signal 81", "status", "signal 81", "signal a1", "signal 81"},
       ResetSteps(0x81, 0x44)});
  EXPECT_EQ(rig.Steps(), expected);
}

TEST(ReadDevice, AsksOnTheMessageRowAndDoesNothingWithoutY) {
  OperationRig rig(PatternChip(8192));
  // The two seeded values tell the effects of a refusal apart: the last address is zeroed even on
  // N, while the buffer must not be blanked before a Y.
  rig.state().lastAddress = 0x55;
  rig.Buffer(0) = 0x12;
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  rig.keys().Type("N");
  ReadDevice(ctx);
  ASSERT_EQ(watch.atReads.size(), 1u);
  EXPECT_EQ(watch.atReads[0].Row(24), MessageRow("Read the device using current options, Y/N ?"));
  EXPECT_EQ(rig.state().lastAddress, 0);
  EXPECT_EQ(rig.state().lastMessage, "");
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Declined);
  EXPECT_EQ(rig.Buffer(0), 0x12);
  EXPECT_TRUE(rig.trace->Events().empty());
  EXPECT_EQ(rig.beeps(), 1);
  // The row is not cleared; the panel was redrawn with the last address 0.
  EXPECT_EQ(rig.platform->Row(24), MessageRow("Read the device using current options, Y/N ?"));
  EXPECT_EQ(rig.platform->Text(30, 17, 24), "Last    Address : 000000");
}

TEST(ReadDevice, AnExtendedKeyAnswersNo) {
  OperationRig rig;
  // The code matches the letter Y, but as an extended key it must not count as consent. It still
  // has to be taken from the queue whole.
  rig.keys().PressExtended('Y');
  ReadDevice(rig.ctx());
  EXPECT_TRUE(rig.trace->Events().empty());
  EXPECT_EQ(rig.keys().Pending(), 0u);
}

TEST(ReadDevice, EscStopsWithTheBytesReadSoFar) {
  OperationRig rig(PatternChip(8192));
  rig.keys().Type("Y");
  // Esc shows up at the key test for address 0x20, after that byte is stored, so 0x21 bytes arrive
  // and 0x21 is the first blank one.
  rig.keys().HoldNextFor(0x20);
  rig.keys().Press(KeyCode::Esc);
  ReadDevice(rig.ctx());
  EXPECT_EQ(rig.state().lastMessage, "Read operation stopped at Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0x20);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  for (int32_t p = 0; p <= 0x20; ++p) EXPECT_EQ(rig.Buffer(p), PatternByte(p)) << p;
  EXPECT_EQ(rig.Buffer(0x21), 0xFF);
  EXPECT_EQ(rig.beeps(), 2);
  EXPECT_TRUE(rig.sim->ProgrammerEnabled());  // not reset on a stop
}

TEST(ReadDevice, ShowsItsWaitMessageWhileItRuns) {
  OperationRig rig;
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  rig.keys().Type("Y");
  ReadDevice(ctx);
  // The row is checked at the first key test because a completed read clears it before returning.
  EXPECT_EQ(watch.atFirstTest.Row(24), MessageRow("Reading device contents. Please wait..."));
}

}  // namespace
