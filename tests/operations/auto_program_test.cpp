// Auto program over the simulated programmer: the three steps, their beeps and the
// combined message, and where each failure leaves the operator.
#include "operations/auto_program.h"

#include <gtest/gtest.h>

#include "operation_rig.h"

namespace {

constexpr const char* kCombined = "Device Blank checked, Programmed and Compared OK";

// A 256-byte range of an 8 KiB chip, the buffer holding the pattern.
struct AutoRig : OperationRig {
  // The chip and settings go to the base first; then the range is cut to end at 0xFF. The buffer
  // is still filled for all 8192 bytes, so bytes past the range hold the pattern too.
  explicit AutoRig(std::vector<uint8_t> chip = std::vector<uint8_t>(8192, 0xFF),
                   SimSettings settings = {})
      : OperationRig(std::move(chip), settings) {
    state().endAddress = 0xFF;
    for (int32_t p = 0; p < 8192; ++p) Buffer(p) = PatternByte(p);
  }
};

TEST(AutoProgram, AFullSuccessBeepsThreeTimesAndLeavesTheCombinedMessage) {
  AutoRig rig;
  // The context made from this keyboard lets the test see whether the operation stopped to read an
  // answer from the operator.
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  AutoProgram(ctx);
  EXPECT_EQ(rig.state().lastMessage, kCombined);
  EXPECT_EQ(rig.state().lastAddress, 0xFF);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Done);
  EXPECT_EQ(rig.state().lastOutcome.address, 0xFF);
  EXPECT_EQ(rig.beeps(), 3);
  EXPECT_TRUE(watch.atReads.empty());  // programming asks nothing
  for (int32_t a = 0; a <= 0xFF; ++a) ASSERT_EQ(rig.sim->Chip()[a], PatternByte(a)) << a;
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
}

TEST(AutoProgram, AFailedStepEndsItWithThatStepsMessage) {
  struct Case {
    const char* name;
    int32_t notBlankAt;  // -1: a blank chip
    std::vector<int32_t> badCells;
    const char* answers;
    const char* message;
    OutcomeKind what;
    int32_t lastAddress;
    int beeps;
    // A good byte takes one pulse and the bad cell uses up 25. Stopping at 0x30 gives 48 + 25 =
    // 73; passing over it gives the other 255 bytes one each, 255 + 25 = 280.
    int64_t pulses;
  };
  const Case cases[] = {
      {"not blank", 0x20, {}, "", "Device FAILED Blank check.", OutcomeKind::NotBlank, 0x20, 1,
       0},
      {"stopped at a failure", -1, {0x30}, "S", "Device FAILED to program correctly.",
       OutcomeKind::ByteFailedStopped, 0x30, 2, 0x30 + 25},
      {"passed over, then compared", -1, {0x30}, "N", "Device does NOT compare with memory.",
       OutcomeKind::Differs, 0x30, 4, 0xFF + 25},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> chip(8192, 0xFF);
    if (c.notBlankAt >= 0) chip[c.notBlankAt] = 0x00;
    SimSettings settings;
    // A bad cell still reads as blank, so the blank check passes and the fault first shows during
    // programming.
    settings.badCells = c.badCells;
    AutoRig rig(chip, settings);
    rig.Answers(c.answers);
    AutoProgram(rig.ctx());
    EXPECT_EQ(rig.state().lastMessage, c.message) << c.name;
    EXPECT_EQ(rig.state().lastAddress, c.lastAddress) << c.name;
    EXPECT_EQ(rig.state().lastOutcome.what, c.what) << c.name;
    EXPECT_EQ(rig.state().lastOutcome.address, c.lastAddress) << c.name;
    EXPECT_EQ(rig.beeps(), c.beeps) << c.name;
    // Zero pulses for the chip that isn't blank shows that the first step's failure keeps
    // programming from starting.
    EXPECT_EQ(rig.sim->PulsesGiven(), c.pulses) << c.name;
  }
}

TEST(AutoProgram, EscDuringTheCompareEndsWithTheCompareStopMessage) {
  AutoRig rig;
  // Each byte makes one stop test, so the two passes over 256 bytes use 512 and the compare's
  // addresses 0 to 0x0F use 16 more. Esc is then seen at the test of address 0x10.
  rig.keys().HoldNextFor(2 * 0x100 + 0x10);  // past the blank check and the programming
  rig.keys().Press(KeyCode::Esc);
  AutoProgram(rig.ctx());
  EXPECT_EQ(rig.state().lastMessage, "Device compares with memory up to Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0x10);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(rig.beeps(), 3);
}

}  // namespace
