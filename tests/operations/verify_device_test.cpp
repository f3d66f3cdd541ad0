// Verify at 6 V and compare at 5 V over the simulated programmer.
#include "operations/verify_device.h"

#include <gtest/gtest.h>

#include "operation_rig.h"

namespace {

// Verify for the 6 V cases, Compare for the 5 V ones.
constexpr VerifyMode SupplyMode(bool sixVolts) {
  return sixVolts ? VerifyMode::Verify : VerifyMode::Compare;
}

// A rig whose chip and buffer both hold the pattern over the whole 8 KiB.
struct MatchingRig : OperationRig {
  MatchingRig() : OperationRig(Chip()) {
    for (int32_t p = 0; p < 8192; ++p) Buffer(p) = PatternByte(p);
  }
  // Static because the constructor calls it to build the base class's argument, before any member
  // of the rig exists.
  static std::vector<uint8_t> Chip() {
    std::vector<uint8_t> chip(8192);
    for (int32_t a = 0; a < 8192; ++a) chip[a] = PatternByte(a);
    return chip;
  }
};

TEST(VerifyDevice, AnEqualDeviceComparesOkAtEitherSupply) {
  // Each supply gets a fresh rig, so the beep count and the signal latch carry nothing over from
  // the pass before.
  for (bool sixVolts : {true, false}) {
    MatchingRig rig;
    EXPECT_TRUE(VerifyDevice(rig.ctx(), SupplyMode(sixVolts)));
    EXPECT_EQ(rig.state().lastMessage, "Device compares with memory OK.");
    EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
    EXPECT_EQ(rig.beeps(), 1);
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
    EXPECT_EQ(rig.sim->SignalLatch(), kIdleSignalLatch);
  }
}

TEST(VerifyDevice, StopsAtTheFirstDifference) {
  struct Case {
    int32_t start;
    int32_t differsAt;
  };
  // The first worked address, with and without an offset start, then the last address of the chip,
  // then one in the middle.
  const Case cases[] = {{0, 0}, {0x40, 0x40}, {0x40, 0x1FFF}, {0, 0x1000}};
  for (const Case& c : cases) {
    MatchingRig rig;
    rig.state().startAddress = c.start;
    // Buffer index 0 belongs to the start address, so the pattern is laid down again shifted by
    // it. Without this, a start of 0x40 would meet unshifted bytes and could stop before the
    // planted difference.
    for (int32_t a = c.start; a < 8192; ++a) rig.Buffer(a - c.start) = PatternByte(a);
    // One bit is flipped in the buffer and the chip keeps the pattern, so the outcome must report
    // the flipped byte as wanted and the plain one as read. For start 0x40 and address 0x1FFF the
    // changed index is 0x1FBF.
    rig.Buffer(c.differsAt - c.start) ^= 0x01;
    EXPECT_FALSE(VerifyDevice(rig.ctx(), VerifyMode::Compare)) << c.differsAt;
    EXPECT_EQ(rig.state().lastMessage, "Device does NOT compare with memory.");
    EXPECT_EQ(rig.state().lastAddress, c.differsAt);
    EXPECT_EQ(rig.beeps(), 1);
    const OperationOutcome& outcome = rig.state().lastOutcome;
    EXPECT_EQ(outcome.what, OutcomeKind::Differs);
    // Asserted, not merely expected, because the lines below index the first entry.
    ASSERT_EQ(outcome.listed.size(), 1u);
    EXPECT_EQ(outcome.listed[0].address, c.differsAt);
    EXPECT_EQ(outcome.listed[0].wanted, PatternByte(c.differsAt) ^ 0x01);
    EXPECT_EQ(outcome.listed[0].read, PatternByte(c.differsAt));
    EXPECT_TRUE(rig.sim->ProgrammerEnabled());  // left to the idle loop
  }
}

TEST(VerifyDevice, ComparesDeviceAddressStartWithBufferIndexZero) {
  MatchingRig rig;
  rig.state().startAddress = 0x40;
  // The last 0x40 buffer bytes keep their old contents; the walk ends at index 0x1FBF and does not
  // reach them.
  for (int32_t a = 0x40; a < 8192; ++a) rig.Buffer(a - 0x40) = PatternByte(a);
  EXPECT_TRUE(VerifyDevice(rig.ctx(), VerifyMode::Compare));
}

TEST(VerifyDevice, EscStopsAtTheByteJustCompared) {
  MatchingRig rig;
  // The walk starts at 0 and looks for a key once per address, so a key held back for 0x99 looks
  // lets 0 to 0x98 pass and is seen at 0x99.
  rig.keys().HoldNextFor(0x99);
  rig.keys().Press(KeyCode::Esc);
  EXPECT_FALSE(VerifyDevice(rig.ctx(), VerifyMode::Verify));
  EXPECT_EQ(rig.state().lastMessage, "Device compares with memory up to Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0x99);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(rig.beeps(), 1);
  EXPECT_EQ(rig.sim->SignalLatch() & SignalBit::VccSelect, 0);  // still at 6 V
}

// Verify selects 6 V between the reset and the enable; compare never leaves 5 V.
TEST(VerifyDevice, SupplyAndSetUpInHardwareOrder) {
  const std::vector<std::string> readSocket = {
      "socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50",
      "socket 04", "ms 50", "socket 04", "socket 44", "socket 44"};
  struct Case {
    bool sixVolts;
    std::vector<std::string> supply;
    const char* readSignal;  // the SignalLatch with nibbleSelect up
    const char* idleSignal;
    const char* clockSignal;
  };
  // The compare values are the verify ones with 0x80 added, the supply bit that is clear at 6 V.
  // In both, nibbleSelect adds 0x04 and the clock 0x20: 01 becomes 05 and 21, 81 becomes 85 and
  // a1.
  const Case cases[] = {
      {true, {"signal 01"}, "signal 05", "signal 01", "signal 21"},
      {false, {}, "signal 85", "signal 81", "signal a1"},
  };
  for (const Case& c : cases) {
    MatchingRig rig;
    // A walk of one address keeps the expected list to a single byte: two status reads, one with
    // nibbleSelect up and one with it down, then one clock pulse.
    rig.state().endAddress = 0;
    VerifyDevice(rig.ctx(), SupplyMode(c.sixVolts));
    // The opening reset starts from cleared latches, the closing one from what the read left
    // behind: the idle signal of the chosen supply and socket 44.
    std::vector<std::string> expected = Join(
        {ResetSteps(0x00, 0x00), c.supply, {"enable on", "ms 50", "socket 00", c.idleSignal},
         readSocket,
         {c.readSignal, "status", c.idleSignal, "status", c.idleSignal, c.clockSignal,
          c.idleSignal},
         ResetSteps(c.sixVolts ? 0x01 : 0x81, 0x44)});
    EXPECT_EQ(rig.Steps(), expected) << c.sixVolts;
  }
}

TEST(VerifyDevice, ShowsVerifyOrCompareWhileItRuns) {
  struct Case {
    bool sixVolts;
    const char* message;
  };
  const Case cases[] = {{true, "Verifing Device. Please wait..."},
                        {false, "Comparing Device. Please wait..."}};
  for (const Case& c : cases) {
    MatchingRig rig;
    // The message is gone once the call returns, so the screen is captured at the first key test,
    // while the walk is still running.
    WatchingKeyboard watch(rig.keys(), *rig.platform);
    Context ctx = rig.WatchedContext(watch);
    VerifyDevice(ctx, SupplyMode(c.sixVolts));
    EXPECT_EQ(watch.atFirstTest.Row(24), MessageRow(c.message));
    EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
  }
}

}  // namespace
