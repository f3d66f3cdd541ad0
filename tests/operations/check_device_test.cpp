// The check that a device can take the buffer without an erase, and programming over a
// device after it, over the simulated programmer.
#include "operations/check_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operation_rig.h"
#include "operations/auto_program.h"
#include "operations/verify_device.h"

namespace {

// An 8 KiB chip whose buffer holds the pattern.
struct CheckRig : OperationRig {
  // The chip moves into the base rig and the buffer is filled separately, so a test chooses the
  // device contents alone while the wanted image stays the same. The size of 8192 bytes makes
  // 0x1FFF the last address, which the tests expect after a full walk.
  explicit CheckRig(std::vector<uint8_t> chip, SimSettings settings = {})
      : OperationRig(std::move(chip), std::move(settings)) {
    for (int32_t p = 0; p < 8192; ++p) Buffer(p) = PatternByte(p);
  }
};

// Builds the image by calling the given function at each address. Each call returns a fresh
// vector, so a test can hand one to the rig and build another afterwards as the expected contents.
std::vector<uint8_t> ChipOf(uint8_t (*byte)(int32_t)) {
  std::vector<uint8_t> chip(8192);
  for (int32_t a = 0; a < 8192; ++a) chip[a] = byte(a);
  return chip;
}

// How many bytes of the pattern differ from the chip.
int32_t Differing(const std::vector<uint8_t>& chip) {
  int32_t n = 0;
  // The comparison yields 0 or 1, so the sum is a count of bytes and not of bits.
  for (int32_t a = 0; a < 8192; ++a) n += chip[a] != PatternByte(a);
  return n;
}

// Whether the trace switched the programming voltage on at any step.
bool VppEverOn(const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    // With a start position of 0, rfind can match only at the front of the step, which makes this
    // a prefix test. Steps such as "socket 44" or "ms 50" are passed over before the number is
    // parsed.
    if (step.rfind("signal ", 0) != 0) continue;
    // The prefix is seven characters long and the rest is a hexadecimal latch value, so "signal
    // 81" is tested as 0x81. Parsing it as decimal would test the wrong bits.
    if (std::stoi(step.substr(7), nullptr, 16) & SignalBit::VppEnable) return true;
  }
  return false;
}

// The pattern with bit 0 set wherever it is clear: a device holding only some of the
// buffer's 0s, whose every difference is a 1 the buffer wants as 0.
uint8_t SubsetOfZeros(int32_t a) { return PatternByte(a) | 0x01; }
// The pattern with one bit the buffer wants at 1 held at 0, at 0x123 and 0x1000.
uint8_t TwoImpossibleBytes(int32_t a) {
  const uint8_t p = PatternByte(a);
  // Clearing the lowest set bit leaves a 0 where the buffer wants a 1: 0x0C & 0x0B gives 0x08, for
  // example. A pattern byte of 0 would come through unchanged, so the tests rely on the pattern
  // being non-zero at both addresses.
  return (a == 0x123 || a == 0x1000) ? static_cast<uint8_t>(p & (p - 1)) : p;
}
uint8_t Blank(int32_t) { return 0xFF; }
uint8_t Same(int32_t a) { return PatternByte(a); }
// Each difference from this device is a 0 where the pattern has a 1, so the number of differing
// bytes is also the number that need erasing.
uint8_t AllZero(int32_t) { return 0x00; }

TEST(CheckDevice, JudgesEachDeviceAgainstTheBuffer) {
  struct Case {
    const char* name;
    uint8_t (*chip)(int32_t);
    std::string message;
    bool canTake;
  };
  // The counts come from Differing, so they follow the pattern if it changes. That works for both
  // messages because each of these devices departs from the pattern in one direction only: blank
  // and subset devices need programming, the others that differ need erasing.
  const Case cases[] = {
      {"blank", Blank,
       "Device can take the image: " + std::to_string(Differing(ChipOf(Blank))) +
           " bytes to program.",
       true},
      {"a subset of the 0s", SubsetOfZeros,
       "Device can take the image: " + std::to_string(Differing(ChipOf(SubsetOfZeros))) +
           " bytes to program.",
       true},
      {"the same", Same, "Device can take the image: 0 bytes to program.", true},
      {"two impossible bytes", TwoImpossibleBytes,
       "Device needs erasing: 2 bytes need a 0 turned to 1, first at 000123.", false},
      {"all 0", AllZero,
       "Device needs erasing: " + std::to_string(Differing(ChipOf(AllZero))) +
           " bytes need a 0 turned to 1, first at 000000.",
       false},
  };
  for (const Case& c : cases) {
    CheckRig rig(ChipOf(c.chip));
    EXPECT_EQ(CheckDevice(rig.ctx()).Passed(), c.canTake) << c.name;
    EXPECT_EQ(rig.state().lastMessage, c.message) << c.name;
    // The last address is the end of the range even for a device that fails, so the check goes on
    // past the first byte that needs erasing. Without that the message could not give the total.
    EXPECT_EQ(rig.state().lastAddress, 0x1FFF) << c.name;
    EXPECT_EQ(rig.state().lastOutcome.what,
              c.canTake ? OutcomeKind::Done : OutcomeKind::NeedsErasing)
        << c.name;
    // A check must leave the device as it was: the contents are compared with a newly built image,
    // and the lines below add that no pulse was given and the programmer was left disabled.
    EXPECT_EQ(rig.sim->Chip(), ChipOf(c.chip)) << c.name;
    EXPECT_EQ(rig.sim->PulsesGiven(), 0) << c.name;
    EXPECT_FALSE(rig.sim->ProgrammerEnabled()) << c.name;
  }
}

TEST(CheckDevice, ListsTheBytesThatNeedErasing) {
  CheckRig rig(ChipOf(TwoImpossibleBytes));
  const ComparisonReport report = CheckDevice(rig.ctx());
  const ByteList& listed = report.listed;
  // The size is asserted, not just expected, because the lines below index the list and would read
  // past its end if it were shorter.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].address, 0x123);
  EXPECT_EQ(listed[0].wanted, PatternByte(0x123));
  EXPECT_EQ(listed[0].read, TwoImpossibleBytes(0x123));
  EXPECT_EQ(listed[1].address, 0x1000);
}

TEST(CheckDevice, IsSetUpAsTheReadIsSocketBeforeTheEnable) {
  CheckRig rig(ChipOf(Blank));
  // A range of one address keeps the trace short enough to write out in full.
  rig.state().endAddress = 0;
  CheckDevice(rig.ctx());
  // The socket is set up before "enable on", the reverse of the order the difference report's
  // trace has. One byte then takes two status reads, with the signal at 85 and at 81, and a clock
  // through a1. The final reset starts from the last signal and socket values, 81 and 44.
  std::vector<std::string> expected = Join(
      {ResetSteps(0x00, 0x00),
       {"socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50", "socket 04", "ms 50",
        "socket 04", "socket 44", "socket 44"},
       {"enable on", "ms 50", "socket 44", "signal 81"},
       {"signal 85", "status", "signal 81", "status", "signal 81", "signal a1", "signal 81"},
       ResetSteps(0x81, 0x44)});
  EXPECT_EQ(rig.Steps(), expected);
}

TEST(CheckDevice, EscStopsItAtTheByteJustRead) {
  CheckRig rig(ChipOf(Blank));
  // The delay is set before the key it applies to. There is one key test for each worked address,
  // so 0x40 tests pass at addresses 0 to 0x3F and Esc is found after the byte at 0x40. That makes
  // 65 bytes read, of which 64 differ.
  rig.keys().HoldNextFor(0x40);
  rig.keys().Press(KeyCode::Esc);
  // A stopped check does not count as passed even though no byte read so far needs erasing, since
  // the rest of the range is unknown.
  EXPECT_FALSE(CheckDevice(rig.ctx()).Passed());
  EXPECT_EQ(rig.state().lastMessage,
            "Device checked up to Last Address: 64 bytes differ, 0 need a 0 turned to 1.");
  EXPECT_EQ(rig.state().lastAddress, 0x40);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
}

TEST(CheckDevice, EscStopsItWithTheCountsUpToTheStop) {
  struct Case {
    uint8_t (*chip)(int32_t);
    int32_t stopAt;
    std::string message;
  };
  // The stops lie on either side of the edge. Stopping at 0x1000 still counts the second bad byte,
  // because the byte just read is included; stopping at 0x122 ends one address before the first
  // bad byte, at 0x123.
  const Case cases[] = {
      {TwoImpossibleBytes, 0x1000,
       "Device checked up to Last Address: 2 bytes differ, 2 need a 0 turned to 1."},
      {TwoImpossibleBytes, 0x122,
       "Device checked up to Last Address: 0 bytes differ, 0 need a 0 turned to 1."},
  };
  for (const Case& c : cases) {
    CheckRig rig(ChipOf(c.chip));
    rig.keys().HoldNextFor(c.stopAt);
    rig.keys().Press(KeyCode::Esc);
    EXPECT_FALSE(CheckDevice(rig.ctx()).Passed());
    EXPECT_EQ(rig.state().lastMessage, c.message);
    EXPECT_EQ(rig.state().lastAddress, c.stopAt);
  }
}

TEST(ProgramDeviceOver, RefusesBeforeAnyPulseWhenAByteNeedsErasing) {
  CheckRig rig(ChipOf(TwoImpossibleBytes));
  // The question is answered with yes, so the refusal below comes from the check and not from a
  // declined question.
  rig.Answers("Y");
  EXPECT_FALSE(ProgramDeviceOver(rig.ctx()));
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::NeedsErasing);
  EXPECT_EQ(rig.sim->PulsesGiven(), 0);
  EXPECT_FALSE(VppEverOn(rig.Steps()));
  EXPECT_EQ(rig.sim->Chip(), ChipOf(TwoImpossibleBytes));
}

TEST(ProgramDeviceOver, ProgramsADeviceThatCanTakeTheBuffer) {
  CheckRig rig(ChipOf(SubsetOfZeros));
  rig.Answers("Y");
  EXPECT_TRUE(ProgramDeviceOver(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "Device has been programmed OK.");
  EXPECT_EQ(rig.sim->Chip(), ChipOf(Same));
  EXPECT_TRUE(VppEverOn(rig.Steps()));
}

TEST(ProgramDeviceOver, ANoTouchesNothing) {
  CheckRig rig(ChipOf(Blank));
  rig.Answers("N");
  EXPECT_FALSE(ProgramDeviceOver(rig.ctx()));
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Declined);
  // An empty trace shows that the question is settled before the programmer is touched, even by a
  // reset.
  EXPECT_TRUE(rig.Steps().empty());
}

TEST(AutoProgramOver, ChecksProgramsAndCompares) {
  CheckRig rig(ChipOf(SubsetOfZeros));
  AutoProgram(rig.ctx(), AutoFirstStep::CheckOver);
  EXPECT_EQ(rig.state().lastMessage, "Device checked, Programmed and Compared OK");
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Done);
  EXPECT_EQ(rig.sim->Chip(), ChipOf(Same));
  EXPECT_EQ(rig.beeps(), 3);
}

TEST(AutoProgramOver, ADeviceThatNeedsErasingIsNotProgrammed) {
  CheckRig rig(ChipOf(TwoImpossibleBytes));
  AutoProgram(rig.ctx(), AutoFirstStep::CheckOver);
  // The refusal is still the last message, so no later step of the sequence ran and replaced it.
  EXPECT_EQ(rig.state().lastMessage,
            "Device needs erasing: 2 bytes need a 0 turned to 1, first at 000123.");
  EXPECT_EQ(rig.sim->PulsesGiven(), 0);
  EXPECT_EQ(rig.sim->Chip(), ChipOf(TwoImpossibleBytes));
}

// Over a chip's contents only the bytes that do not hold their value read at 6 V are
// pulsed (one pulse each here), the pulse figures count those pulses, and a chip that
// holds the image already gets none. A weak cell, right at 5 V only, is still pulsed.
TEST(ProgramOver, PulsesOnlyTheBytesThatDoNotHoldTheirValueAtSixVolts) {
  struct Case {
    const char* name;
    uint8_t (*chip)(int32_t);
    std::vector<int32_t> weakCells;
    int64_t pulses;
  };
  // The expected pulses equal the differing bytes plus the weak cells. In the last case nothing
  // differs, yet the cells at 0x10 and 0x1ff0 each take a pulse, giving 2.
  const Case cases[] = {
      {"holds the image", Same, {}, 0},
      {"holds some of its 0s", SubsetOfZeros, {}, Differing(ChipOf(SubsetOfZeros))},
      {"holds the image, two cells weak", Same, {0x10, 0x1ff0}, 2},
  };
  for (const Case& c : cases) {
    for (bool automatic : {false, true}) {
      // The trace names the case and the route in each failure below, so most of the expectations
      // carry no label of their own.
      SCOPED_TRACE(std::string(c.name) + (automatic ? ", auto --over" : ", program --over"));
      SimSettings settings;
      settings.weakCells = c.weakCells;
      CheckRig rig(ChipOf(c.chip), settings);
      if (automatic) {
        AutoProgram(rig.ctx(), AutoFirstStep::CheckOver);
        EXPECT_EQ(rig.state().lastMessage, "Device checked, Programmed and Compared OK");
      } else {
        // Only this route asks before programming; the automatic one runs without an answer.
        rig.Answers("Y");
        EXPECT_TRUE(ProgramDeviceOver(rig.ctx()));
        EXPECT_EQ(rig.state().lastMessage, "Device has been programmed OK.");
      }
      EXPECT_EQ(rig.sim->PulsesGiven(), c.pulses);
      EXPECT_EQ(SummarizePulses(rig.state().pulseHistogram).count, c.pulses);
      EXPECT_EQ(rig.sim->Chip(), ChipOf(Same));
      // Verifying comes last because it is another operation on the same rig: the message and
      // pulse figures of the programming run have to be examined before it.
      EXPECT_TRUE(VerifyDevice(rig.ctx(), VerifyMode::Verify)) << rig.state().lastMessage;
    }
  }
}

}  // namespace
