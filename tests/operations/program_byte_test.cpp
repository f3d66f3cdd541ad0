// Programming one byte: the pulse sequence, retries, pulse widths, the final pulse and
// the algorithms without a pulse.
#include <algorithm>

#include <gtest/gtest.h>

#include "operation_rig.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"

namespace {

// The steps within each programming pulse: from a SignalLatch step with programLine
// low to the next with it high, exclusive.
std::vector<std::vector<std::string>> PulseContents(const std::vector<std::string>& steps) {
  std::vector<std::vector<std::string>> pulses;
  bool inPulse = false;
  for (const std::string& step : steps) {
    if (step.rfind("signal ", 0) == 0) {
      bool programLineHigh = std::stoi(step.substr(7), nullptr, 16) & 0x01;
      if (!inPulse && !programLineHigh) pulses.emplace_back();
      inPulse = !programLineHigh;
      continue;
    }
    if (inPulse) pulses.back().push_back(step);
  }
  return pulses;
}

// A rig set up for programming at address 0, with the trace cleared.
struct ByteRig : OperationRig {
  explicit ByteRig(SimSettings settings, uint8_t chipByte = 0xFF)
      : OperationRig(Chip(chipByte), settings) {
    SetUpProgrammer(ctx(), {.socket = SocketUse::Program});
    trace->Clear();
  }
  static std::vector<uint8_t> Chip(uint8_t first) {
    std::vector<uint8_t> chip(8192, 0xFF);
    chip[0] = first;
    return chip;
  }
  CurrentDeviceParameters& device() { return state().CurrentDevice; }
};

SimSettings NeedingPulses(int pulses) {
  SimSettings settings;
  settings.pulsesToProgram = pulses;
  return settings;
}

// Steps 1 to 7 of one byte as register accesses: a read-back that fails, a second
// pulse after which it reads right, and a final pulse of 3 x 2 pulse widths.
TEST(ProgramByte, TheExactHardwareSequence) {
  auto recording = std::make_unique<RecordingPort>();
  RecordingPort& port = *recording;
  TestPlatform t(nullptr, std::move(recording));
  t.StartUpState();
  t.state.signalShadow = 0x81;
  t.state.socketShadow = 0x44;
  t.state.settleLoopCount = 7;
  t.state.CurrentDevice = {.pulseWidth = 2, .algorithm = 0, .pulseRetries = 2,
                           .finalPulseFactor = 3};
  port.SetControl(0x04);  // programmer enabled
  port.QueueStatus({0x78, 0x78, 0x80, 0x80});  // reads 0xff, then 0x00
  EXPECT_TRUE(ProgramByte(t.ctx, 0x00));
  const std::vector<std::string> pulse = {"signal c1", "socket 54", "signal c1", "loop 5",
                                          "signal c0", "ms 2",      "signal c1", "loop 5",
                                          "socket 44"};
  const std::vector<std::string> readBack = {"signal c5", "status", "signal c1", "status"};
  std::vector<std::string> finalPulse = pulse;
  finalPulse[5] = "ms 12";
  EXPECT_EQ(LatchSteps(port.Events()),
            Join({{"signal 81", "data 00"}, pulse, readBack, pulse, readBack, finalPulse}));
}

TEST(ProgramByte, PulsesUntilTheByteReadsBackRightOrTheRetriesRunOut) {
  struct Case {
    uint8_t pulseRetries;
    int pulsesToProgram;
    int64_t pulsesGiven;
    bool programmed;
  };
  const Case cases[] = {
      {25, 3, 3, true}, {0, 1, 1, true},  {0, 3, 1, false},       {1, 3, 1, false},
      {2, 3, 2, false}, {3, 3, 3, true},  {255, 1000, 255, false},
  };
  for (const Case& c : cases) {
    ByteRig rig(NeedingPulses(c.pulsesToProgram));
    rig.device().pulseRetries = c.pulseRetries;
    EXPECT_EQ(ProgramByte(rig.ctx(), 0x5A), c.programmed) << int{c.pulseRetries};
    EXPECT_EQ(rig.sim->PulsesGiven(), c.pulsesGiven) << int{c.pulseRetries};
    EXPECT_EQ(rig.sim->Chip()[0], c.programmed ? 0x5A : 0xFF);
    EXPECT_EQ(rig.sim->Counter(), 0u);  // neither reset nor advanced
  }
}

TEST(ProgramByte, AByteThatAlreadyHoldsItsValueStillGetsOnePulse) {
  ByteRig rig(NeedingPulses(1), 0x5A);
  EXPECT_TRUE(ProgramByte(rig.ctx(), 0x5A));
  EXPECT_EQ(rig.sim->PulsesGiven(), 1);
}

TEST(ProgramByte, PulseWidthZeroIsTheCalibratedLoopAndOtherwiseAPlatformWait) {
  struct Case {
    int16_t pulseWidth;
    std::vector<std::string> inPulse;
  };
  const Case cases[] = {{0, {"loop 113"}}, {-5, {"loop 113"}}, {2, {"ms 2"}}, {1, {"ms 1"}}};
  for (const Case& c : cases) {
    ByteRig rig(NeedingPulses(1));
    rig.state().pulseLoopCount = 133;
    rig.device().pulseWidth = c.pulseWidth;
    EXPECT_TRUE(ProgramByte(rig.ctx(), 0x00));
    EXPECT_EQ(PulseContents(rig.Steps()), (std::vector<std::vector<std::string>>{c.inPulse}))
        << c.pulseWidth;
  }
}

// A byte that reads back right after X pulses gets one more of factor x X widths.
TEST(ProgramByte, TheFinalPulseIsFactorTimesThePulsesUsed) {
  using Pulses = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    int16_t pulseWidth;
    uint8_t factor;
    bool badCell;
    Pulses pulses;
  };
  const Case cases[] = {
      {"factor 3", 1, 3, false, {{"ms 1"}, {"ms 1"}, {"ms 6"}}},
      {"factor 3, 0.1 ms", 0, 3, false,
       {{"loop 113"}, {"loop 113"}, std::vector<std::string>(6, "loop 113")}},
      {"no factor", 1, 0, false, {{"ms 1"}, {"ms 1"}}},
      // Up to 99 ms a pulse is one wait; a longer one is slept in pieces of 99 ms.
      {"198 ms final", 33, 3, false, {{"ms 33"}, {"ms 33"}, {"ms 99", "ms 99"}}},
      {"500 ms final", 50, 5, false,
       {{"ms 50"}, {"ms 50"}, {"ms 99", "ms 99", "ms 99", "ms 99", "ms 99", "ms 5"}}},
      {"failed byte", 1, 3, true, {{"ms 1"}, {"ms 1"}, {"ms 1"}, {"ms 1"}}},
  };
  for (const Case& c : cases) {
    SimSettings settings = NeedingPulses(2);
    if (c.badCell) settings.badCells = {0};
    ByteRig rig(settings);
    rig.state().pulseLoopCount = 133;
    rig.device().pulseWidth = c.pulseWidth;
    rig.device().pulseRetries = 4;
    rig.device().finalPulseFactor = c.factor;
    EXPECT_EQ(ProgramByte(rig.ctx(), 0x00), !c.badCell) << c.name;
    EXPECT_EQ(PulseContents(rig.Steps()), c.pulses) << c.name;
    EXPECT_EQ(rig.sim->PulsesGiven(), static_cast<int64_t>(c.pulses.size())) << c.name;
  }
}

// Algorithms other than Quick Pulse give no pulse: only blank-compatible bytes pass.
TEST(ProgramByte, OtherAlgorithmsOnlyReadBack) {
  struct Case {
    uint8_t algorithm;
    uint8_t data;
    bool programmed;
    size_t statusReads;
  };
  const Case cases[] = {{1, 0xFF, true, 2}, {1, 0x00, false, 8},  {2, 0x00, false, 8},
                        {7, 0x00, false, 8}, {2, 0xFF, true, 2}};
  for (const Case& c : cases) {
    ByteRig rig(NeedingPulses(1));
    rig.device().algorithm = c.algorithm;
    rig.device().pulseRetries = 4;
    rig.device().finalPulseFactor = 3;
    EXPECT_EQ(ProgramByte(rig.ctx(), c.data), c.programmed) << int{c.algorithm};
    EXPECT_EQ(rig.sim->PulsesGiven(), 0);
    std::vector<std::string> steps = rig.Steps();
    EXPECT_TRUE(PulseContents(steps).empty());
    EXPECT_EQ(static_cast<size_t>(std::count(steps.begin(), steps.end(), "status")),
              c.statusReads);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "socket 54"), 0);  // no write mode
  }
}

}  // namespace
