// The blank check over the simulated programmer.
#include "operations/blank_check.h"

#include <gtest/gtest.h>

#include "operation_rig.h"

namespace {

// The read socket configuration of an 8 KiB device from an all-zero socket latch.
const std::vector<std::string> kReadSocket8K = {
    "socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50",
    "socket 04", "ms 50", "socket 04", "socket 44", "socket 44"};

// One blank-check byte (read, both halves) and the clock to the next address.
const std::vector<std::string> kReadAndClock = {"signal 85", "status",    "signal 81", "status",
                                                "signal 81", "signal a1", "signal 81"};

TEST(BlankCheck, AnErasedDeviceIsBlank) {
  OperationRig rig;
  EXPECT_TRUE(BlankCheck(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Device is BLANK");
  EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
  EXPECT_EQ(rig.beeps(), 1);
  EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
  EXPECT_EQ(rig.sim->Counter(), 0x2000u);
  EXPECT_TRUE(rig.sim->ProgrammerEnabled());  // left to the main menu's idle loop
}

TEST(BlankCheck, SetUpAndFirstByteInHardwareOrder) {
  OperationRig rig;
  rig.state().endAddress = 1;
  BlankCheck(rig.ctx());
  std::vector<std::string> expected =
      Join({ResetSteps(0x00, 0x00), {"enable on", "ms 50", "socket 00", "signal 81"},
            kReadSocket8K, kReadAndClock, kReadAndClock});
  EXPECT_EQ(rig.Steps(), expected);  // no reset at the end
}

TEST(BlankCheck, StopsAtTheFirstByteThatIsNotBlank) {
  struct Case {
    int32_t start;
    int32_t programmedAt;  // the one cell that holds 0xFE (-1: none)
    int32_t belowStartZero;  // a cell below start that holds 0x00 (-1: none)
    bool blank;
    int32_t lastAddress;
  };
  const Case cases[] = {
      {0, 0, -1, false, 0},
      {0x40, 0x40, -1, false, 0x40},
      {0x40, 0x1000, 0x3F, false, 0x1000},
      {0x40, -1, 0x3F, true, 0x1FFF},  // bytes below start are never read
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> chip(8192, 0xFF);
    if (c.programmedAt >= 0) chip[c.programmedAt] = 0xFE;
    if (c.belowStartZero >= 0) chip[c.belowStartZero] = 0x00;
    OperationRig rig(chip);
    rig.state().startAddress = c.start;
    EXPECT_EQ(BlankCheck(rig.ctx()), c.blank) << c.programmedAt;
    EXPECT_EQ(rig.state().lastMessage, c.blank ? "Device is BLANK" : "Device FAILED Blank check.");
    EXPECT_EQ(rig.state().lastAddress, c.lastAddress);
    EXPECT_EQ(rig.beeps(), 1);
    const OperationOutcome& outcome = rig.state().lastOutcome;
    EXPECT_EQ(outcome.what, c.blank ? OutcomeKind::Done : OutcomeKind::NotBlank);
    EXPECT_EQ(outcome.address, c.lastAddress);
    ASSERT_EQ(outcome.listed.size(), c.blank ? 0u : 1u);
    if (c.blank) continue;
    EXPECT_EQ(outcome.listed[0].address, c.programmedAt);
    EXPECT_EQ(outcome.listed[0].wanted, 0xFF);
    EXPECT_EQ(outcome.listed[0].read, 0xFE);
  }
}

TEST(BlankCheck, EscStopsAtTheByteJustRead) {
  OperationRig rig;
  rig.state().startAddress = 0x10;
  rig.keys().HoldNextFor(0x20);
  rig.keys().Press(KeyCode::Esc);
  EXPECT_FALSE(BlankCheck(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Device is blank up to Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0x30);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(rig.state().lastOutcome.address, 0x30);
  EXPECT_EQ(rig.beeps(), 1);
  EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
}

TEST(BlankCheck, AFailingByteMakesNoStopTest) {
  std::vector<uint8_t> chip(8192, 0xFF);
  chip[5] = 0x00;
  OperationRig rig(chip);
  rig.keys().HoldNextFor(5);
  rig.keys().Press(KeyCode::Esc);  // waiting from the stop test of address 5 on
  EXPECT_FALSE(BlankCheck(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Device FAILED Blank check.");
  EXPECT_EQ(rig.state().lastAddress, 5);
  EXPECT_EQ(rig.keys().Pending(), 1u);
}

TEST(BlankCheck, ShowsItsWaitMessageAndLastAddressZeroWhileItRuns) {
  OperationRig rig;
  rig.state().lastAddress = 0x1234;
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  BlankCheck(ctx);
  EXPECT_EQ(watch.atFirstTest.Row(24), MessageRow("Checking if device is blank. Please wait..."));
  EXPECT_EQ(watch.atFirstTest.Row(17).substr(29, 24), "Last    Address : 000000");
}

TEST(BlankCheck, RefusesWithoutAPortAndTouchesNothing) {
  SimSettings settings;
  settings.base = 0x278;
  OperationRig rig(std::vector<uint8_t>(8192, 0xFF), settings);
  EXPECT_FALSE(BlankCheck(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Port 378 not available: no such port.");
  EXPECT_EQ(rig.beeps(), 1);
  EXPECT_TRUE(rig.trace->Events().empty());
}

TEST(BlankCheck, WithoutADeviceTypeJudgesTheOneByteAtZero) {
  OperationRig rig;
  SelectDeviceType(rig.ctx(), 0);
  EXPECT_TRUE(BlankCheck(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Device is BLANK");
  EXPECT_EQ(rig.state().lastAddress, 0);
  std::vector<std::string> expected = Join(
      {ResetSteps(0x00, 0x00), {"enable on", "ms 50", "socket 00", "signal 81"}, kReadAndClock});
  EXPECT_EQ(rig.Steps(), expected);  // the socket is not configured for no size
  // So the read is made with no socket pattern, which the simulator rightly flags.
  ASSERT_EQ(rig.sim->ViolationCount(), 1) << rig.Violations();
  EXPECT_EQ(rig.sim->Violations()[0],
            "device read with socket lines 00 (8K read pattern 44) at 000000");
}

}  // namespace
