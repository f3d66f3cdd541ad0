// Timing calibration arithmetic with scripted tick sources, and the delays' notices.
#include "hardware/timing.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/recording_platform.h"
#include "shell/screen_primitives.h"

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
              p.port};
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
    CalibrateWith(p, ticks);
    EXPECT_EQ(p.state().pulseLoopCount, c.pulse);
    EXPECT_EQ(p.state().settleLoopCount, c.settle);
    EXPECT_NE(ticks.messageDuring.find("Calibrating Timer..."), std::string::npos);
    EXPECT_EQ(p.platform.Row(kMessageRow), std::string(80, ' '));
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

}  // namespace
