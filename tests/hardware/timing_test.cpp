// Timing calibration arithmetic with scripted tick sources, and the delays' notices.
#include "hardware/timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/recording_platform.h"
#include "linux/linux_clock.h"
#include "screen/screen_primitives.h"

namespace {

TEST(ComputeLoopCounts, ConvertsPassesAndTicksToRoundedCounts) {
  struct Case {
    int32_t passes;
    uint32_t ticks;
    int32_t pulse, settle;
  };
  const Case cases[] = {
      {3000, 55, 99, 5},    {100, 55, 3, 0},   {16384, 55, 542, 27},
      {1, 55, 0, 0},        {0, 55, 0, 0},     {3000, 0, 0, 0},
      // More than 2^31 iterations in all: a 32-bit product would wrap.
      {3000000, 55, 99308, 4965},
  };
  for (const Case& c : cases) {
    LoopCounts counts = ComputeLoopCounts(c.passes, c.ticks);
    EXPECT_EQ(counts.pulseLoopCount, c.pulse) << c.passes;
    EXPECT_EQ(counts.settleLoopCount, c.settle) << c.passes;
  }
}

// Ticks that stay at `first` for a number of passes, then read `last`. Records the
// message row while the measurement runs.
class ScriptedTicks : public TickSource {
 public:
  ScriptedTicks(TestPlatform& platform, uint32_t t0, uint32_t during, int passes, uint32_t last)
      : platform_(platform), t0_(t0), during_(during), passes_(passes), last_(last) {}
  uint32_t ReadTicks() override {
    if (reads_ == 1) messageDuring = platform_.Row(kMessageRow);
    int read = reads_++;
    if (read == 0) return t0_;
    return read < passes_ ? during_ : last_;
  }
  std::string messageDuring;

 private:
  TestPlatform& platform_;
  uint32_t t0_, during_;
  int passes_;
  uint32_t last_;
  int reads_ = 0;
};

int32_t CalibrateWith(RecordingPlatform& p, ScriptedTicks& ticks) {
  Context ctx{p.platform.state, p.platform.console, p.platform.keyboard, p.platform.clock,
              ticks,            p.platform.tone,    p.platform.memory,   *p.platform.files,
              p.port,           p.platform.signals, p.platform.questions};
  CalibrateTimer(ctx);
  return p.state().pulseLoopCount;
}

TEST(CalibrateTimer, RunsUntilMoreThanFiftyFourTicksHavePassed) {
  struct Case {
    uint32_t t0, during;
    int passes;
    uint32_t last;
    int32_t pulse, settle;
  };
  const Case cases[] = {
      {1000, 1054, 3000, 1055, 99, 5},        // 54 ticks do not end it; 55 do
      {0, 0, 100, 55, 3, 0},
      {0xFFFFFFF0u, 10, 16384, 39, 542, 27},  // the count wraps during the measurement
  };
  for (const Case& c : cases) {
    RecordingPlatform p;
    ScriptedTicks ticks(p.platform, c.t0, c.during, c.passes, c.last);
    const std::string messageBefore = p.platform.Row(kMessageRow);
    CalibrateWith(p, ticks);
    // The hardware layer draws nothing; start-up shows the wait.
    EXPECT_EQ(ticks.messageDuring, messageBefore);
    EXPECT_EQ(p.state().pulseLoopCount, c.pulse);
    EXPECT_EQ(p.state().settleLoopCount, c.settle);
    EXPECT_TRUE(p.port.Events().empty());
  }
}

TEST(Delays, SpendTheirLoopShareAndTellThePort) {
  RecordingPlatform p;
  p.state().pulseLoopCount = 99;
  p.state().settleLoopCount = 5;
  PulseDelay(p.ctx);
  SettleDelay(p.ctx);
  p.state().pulseLoopCount = 0;
  p.state().settleLoopCount = -3;
  PulseDelay(p.ctx);
  SettleDelay(p.ctx);
  EXPECT_EQ(p.port.Log(), "loop 84\nloop 4\nloop 0\nloop 0\n");
}

TEST(LoopShare, IsAtMostEightyFivePercentOfTheCount) {
  const std::pair<int32_t, int32_t> cases[] = {{100, 85},  {99, 84},   {7, 5}, {5, 4}, {1, 0},
                                               {0, 0},     {-3, 0},
                                               {2147483647, 1825361099}};
  for (const auto& [count, loops] : cases) EXPECT_EQ(LoopShare(count), loops) << count;
}

// A port on which a busy loop takes nsPerIteration for each iteration, plus an
// interruption of interruptUs: the jumping clock moves on by that much right after the
// wait's first reading, inside the loop. It keeps the clock's parts and the
// calibration it is told of.
class LoopTimePort : public RecordingPort {
 public:
  explicit LoopTimePort(double nsPerIteration = 0, JumpingClock* clock = nullptr,
                        uint64_t interruptUs = 0)
      : clock_(clock), nsPerIteration_(nsPerIteration), interruptUs_(interruptUs) {}
  void NoteBusyLoop(int32_t iterations) override {
    RecordingPort::NoteBusyLoop(iterations);
    const auto loopUs = static_cast<uint64_t>(iterations * nsPerIteration_ / 1000.0);
    if (clock_ != nullptr) clock_->ArmJump(loopUs + interruptUs_);
  }
  void NoteWaitNs(int64_t ns) override { waits.push_back(ns); }
  void NoteLoopCalibration(double nsPerIteration) override { calibration.push_back(nsPerIteration); }
  std::vector<int64_t> waits;
  std::vector<double> calibration;

 private:
  JumpingClock* clock_;
  double nsPerIteration_;
  uint64_t interruptUs_;
};

// One calibrated wait on the loop clock: how long it lasted, the clock's part, and
// what the port heard of the loop.
struct WaitSeen {
  uint64_t lastsNs;
  std::vector<int64_t> clockParts;
  int64_t clockWaits;
  std::string log;
};

WaitSeen RunDelay(bool pulse, int32_t count, double nsPerIteration, uint64_t interruptUs) {
  TestPlatform t;
  JumpingClock clock;
  LoopTimePort port(nsPerIteration, &clock, interruptUs);
  Context ctx{t.state, t.console, t.keyboard, clock, clock, t.tone, t.memory, *t.files, port, t.signals,
              t.questions};
  t.state.pulseLoopCount = count;
  t.state.settleLoopCount = count;
  const uint64_t before = clock.NowNs();
  pulse ? PulseDelay(ctx) : SettleDelay(ctx);
  return {clock.NowNs() - before, port.waits, clock.topUps, port.Log()};
}

// The loop runs its share of the count and the clock takes the wait to its deadline,
// whatever the loop's real speed: a short loop is made up, a slow one is not cut.
TEST(Delays, TheLoopRunsItsShareAndTheClockEndsTheWait) {
  struct Case {
    bool pulse;
    int32_t count;
    double nsPerIteration;
    uint64_t lastsNs;
    int64_t clockPart;
    int32_t loops;
  };
  const Case cases[] = {
      {true, 100, 1000, 100000, 15000, 85},   // on calibration: 15 % on the clock
      {true, 92, 1000, 100000, 22000, 78},    // the calibration's short count
      {true, 120, 1000, 102000, 0, 102},      // a slow loop is not cut
      {true, 0, 1000, 100000, 100000, 0},     // no loop at all
      {true, 100, 600, 100000, 49000, 85},    // the processor sped up after calibration
      {false, 5, 1000, 5000, 1000, 4},
      {false, 3, 1000, 5000, 3000, 2},
      {false, -3, 1000, 5000, 5000, 0},
  };
  for (const Case& c : cases) {
    const WaitSeen seen = RunDelay(c.pulse, c.count, c.nsPerIteration, 0);
    EXPECT_EQ(seen.lastsNs, c.lastsNs) << c.count;
    EXPECT_EQ(seen.clockParts, std::vector<int64_t>{c.clockPart}) << c.count;
    EXPECT_EQ(seen.clockWaits, c.clockPart > 0 ? 1 : 0) << c.count;
    EXPECT_EQ(seen.log, "loop " + std::to_string(c.loops) + "\n") << c.count;
  }
}

// An interruption inside the loop is absorbed by the clock's part: the wait still ends
// at its deadline, never before; one that crosses the deadline makes the wait as long
// as the loop and the interruption.
TEST(Delays, AnInterruptionInsideTheLoopIsAbsorbedUnlessItCrossesTheDeadline) {
  struct Case {
    bool pulse;
    uint64_t interruptUs;
    uint64_t lastsNs;
    int64_t clockPart;
  };
  const Case cases[] = {
      {true, 0, 100000, 15000},     {true, 10, 100000, 5000}, {true, 15, 100000, 0},
      {true, 40, 125000, 0},        {true, 5000, 5085000, 0}, {false, 1, 5000, 0},
      {false, 3, 7000, 0},
  };
  for (const Case& c : cases) {
    const WaitSeen seen = RunDelay(c.pulse, c.pulse ? 100 : 5, 1000, c.interruptUs);
    EXPECT_EQ(seen.lastsNs, c.lastsNs) << c.interruptUs;
    EXPECT_EQ(seen.clockParts, std::vector<int64_t>{c.clockPart}) << c.interruptUs;
  }
}

TEST(Delays, OnTheRealClockNeitherWaitIsShort) {
  TestPlatform t;
  RecordingPort port;
  MonotonicClock clock;
  Context ctx{t.state, t.console, t.keyboard, clock, t.clock, t.tone, t.memory, *t.files, port,
              t.signals, t.questions};
  // Counts far below the calibrated ones: the loops end early every time.
  t.state.pulseLoopCount = 10;
  t.state.settleLoopCount = 1;
  for (int i = 0; i < 50; ++i) {
    uint64_t start = MonotonicNs();
    PulseDelay(ctx);
    EXPECT_GE(MonotonicNs() - start, 100000u);
    start = MonotonicNs();
    SettleDelay(ctx);
    EXPECT_GE(MonotonicNs() - start, 5000u);
  }
}

TEST(CalibrateTimer, TellsThePortTheTimeOfOneIteration) {
  TestPlatform t;
  LoopTimePort port;
  ScriptedTicks ticks(t, 0, 0, 3000, 55);
  Context ctx{t.state, t.console, t.keyboard, t.clock, ticks, t.tone, t.memory, *t.files, port,
              t.signals, t.questions};
  CalibrateTimer(ctx);
  // 55 ticks are 3.020902 s, over 3,000,000 iterations.
  ASSERT_EQ(port.calibration.size(), 1u);
  EXPECT_NEAR(port.calibration[0], 1006.967, 0.001);
  EXPECT_DOUBLE_EQ(ComputeLoopCounts(3000, 55).nsPerIteration, port.calibration[0]);
  EXPECT_TRUE(port.Events().empty());
}

// A clock that moves on by a fixed step at every reading.
class SteppingClock : public VirtualClock {
 public:
  explicit SteppingClock(uint64_t stepNs) : stepNs_(stepNs) {}
  uint64_t NowNs() override {
    const uint64_t now = VirtualClock::NowNs();
    AdvanceUs(stepNs_ / 1000);
    return now;
  }

 private:
  uint64_t stepNs_;
};

TEST(CalibrateTimerOnClock, MeasuresTheLoopOnTheClockInTwentyMilliseconds) {
  struct Case {
    uint64_t stepNs;  // the clock's move per reading, one reading per pass of 1000
    int32_t pulse;
    int32_t settle;
    double nsPerIteration;
  };
  const Case cases[] = {
      {10000, 10000, 500, 10.0},  // 2,000 passes to reach 20 ms
      {2000000, 50, 3, 2000.0},   // 20 ms at the tenth pass; 2.5 rounds away from zero
      {0, 0, 0, 0.0},             // a clock that stands still: ended by the pass limit, counts of 0
  };
  for (const Case& c : cases) {
    TestPlatform t;
    SteppingClock clock(c.stepNs);
    LoopTimePort port;
    Context ctx{t.state, t.console, t.keyboard, clock, t.clock, t.tone, t.memory, *t.files, port, t.signals,
              t.questions};
    CalibrateTimerOnClock(ctx);
    EXPECT_EQ(t.state.pulseLoopCount, c.pulse) << c.stepNs;
    EXPECT_EQ(t.state.settleLoopCount, c.settle) << c.stepNs;
    ASSERT_EQ(port.calibration.size(), 1u);
    EXPECT_DOUBLE_EQ(port.calibration[0], c.nsPerIteration);
  }
}

}  // namespace
