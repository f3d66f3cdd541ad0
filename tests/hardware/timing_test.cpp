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

TEST(Delays, SpendTheirOwnCountAndTellThePort) {
  RecordingPlatform p;
  p.state().pulseLoopCount = 99;
  p.state().settleLoopCount = 5;
  PulseDelay(p.ctx);
  SettleDelay(p.ctx);
  p.state().pulseLoopCount = 0;
  p.state().settleLoopCount = -3;
  PulseDelay(p.ctx);
  SettleDelay(p.ctx);
  EXPECT_EQ(p.port.Log(), "loop 99\nloop 5\nloop 0\nloop 0\n");
}

// A port over the virtual clock on which a busy loop takes nsPerIteration for each
// iteration; it keeps the top-ups and the calibration it is told of.
class LoopTimePort : public RecordingPort {
 public:
  LoopTimePort(VirtualClock& clock, double nsPerIteration)
      : clock_(clock), nsPerIteration_(nsPerIteration) {}
  void NoteBusyLoop(int32_t iterations) override {
    RecordingPort::NoteBusyLoop(iterations);
    clock_.AdvanceUs(static_cast<uint64_t>(iterations * nsPerIteration_ / 1000.0));
  }
  void NoteWaitNs(int64_t ns) override { waits.push_back(ns); }
  void NoteLoopCalibration(double nsPerIteration) override { calibration.push_back(nsPerIteration); }
  std::vector<int64_t> waits;
  std::vector<double> calibration;

 private:
  VirtualClock& clock_;
  double nsPerIteration_;
};

TEST(Delays, ALoopThatEndsEarlyIsToppedUpToTheFullTime) {
  struct Case {
    bool pulse;
    int32_t count;
    double nsPerIteration;
    uint64_t lastsNs;
    std::vector<int64_t> topUps;
  };
  const Case cases[] = {
      {true, 92, 1000, 100000, {8000}},   // the calibration's short count
      {true, 100, 1000, 100000, {}},      // exactly on time: no top-up
      {true, 120, 1000, 120000, {}},      // a slow loop is not cut
      {true, 0, 1000, 100000, {100000}},  // no loop at all
      {true, 100, 600, 100000, {40000}},  // the processor sped up after calibration
      {false, 3, 1000, 5000, {2000}},
      {false, -3, 1000, 5000, {5000}},
      {false, 5, 1000, 5000, {}},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    LoopTimePort port(t.clock, c.nsPerIteration);
    Context ctx{t.state, t.console, t.keyboard, t.clock, t.clock, t.tone, t.memory, *t.files, port,
                t.signals, t.questions};
    t.state.pulseLoopCount = c.count;
    t.state.settleLoopCount = c.count;
    const uint64_t before = t.clock.NowNs();
    c.pulse ? PulseDelay(ctx) : SettleDelay(ctx);
    EXPECT_EQ(t.clock.NowNs() - before, c.lastsNs) << c.count;
    EXPECT_EQ(port.waits, c.topUps) << c.count;
    EXPECT_EQ(t.clock.topUps, static_cast<int64_t>(c.topUps.size())) << c.count;
    EXPECT_EQ(port.Log(), "loop " + std::to_string(c.count > 0 ? c.count : 0) + "\n");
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
  LoopTimePort port(t.clock, 0);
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
    LoopTimePort port(clock, 0);
    Context ctx{t.state, t.console, t.keyboard, clock, t.clock, t.tone, t.memory, *t.files, port,
              t.signals, t.questions};
    CalibrateTimerOnClock(ctx);
    EXPECT_EQ(t.state.pulseLoopCount, c.pulse) << c.stepNs;
    EXPECT_EQ(t.state.settleLoopCount, c.settle) << c.stepNs;
    ASSERT_EQ(port.calibration.size(), 1u);
    EXPECT_DOUBLE_EQ(port.calibration[0], c.nsPerIteration);
  }
}

}  // namespace
