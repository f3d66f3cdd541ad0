// Timing calibration and the calibrated busy loops. The calibration and the delays
// spin the very same loop, so a measured iteration is the iteration that is spent.
#include "hardware/timing.h"

#include <cmath>
#include <limits>

namespace {

int32_t RoundCount(double value) {
  if (!(value > 0)) return 0;
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(value));
}

// The loop's share of the calibrated count, then the clock to the deadline. Nothing
// but the clock's reads happens after the loop, so the wait ends within one read of
// its deadline whatever interrupted the loop before it. The port hears of the loop
// before the wait's time starts, so the port's own work never shortens the wait.
void SpendLoop(Context& ctx, int32_t count, int64_t askedNs) {
  const int32_t loops = LoopShare(count);
  ctx.port.NoteBusyLoop(loops);
  const uint64_t start = ctx.clock.NowNs();
  SpinLoop(loops);
  ctx.port.NoteWaitNs(ctx.clock.WaitUntilNs(start + static_cast<uint64_t>(askedNs)));
}

}  // namespace

// A volatile counter: every step is a real load, compare and store that no optimiser
// may drop or merge, and the function is never inlined into a caller that could
// reshape it differently from the calibration.
[[gnu::noinline]] void SpinLoop(int32_t count) {
  volatile int32_t i = 1;
  while (i <= count) i = i + 1;
}

int32_t LoopShare(int32_t count) {
  if (count < 1) return 0;
  return static_cast<int32_t>(int64_t{count} * kLoopSharePercent / 100);
}

LoopCounts ComputeLoopCounts(int32_t passes, uint32_t elapsedTicks) {
  LoopCounts counts;
  if (passes <= 0 || elapsedTicks == 0) return counts;
  double seconds = static_cast<double>(elapsedTicks) / kTicksPerSecond;
  // The iteration total is taken in 64 bits: a fast machine runs more than 2^31
  // iterations in the three seconds, which a 32-bit product would wrap.
  int64_t iterations = static_cast<int64_t>(kCalibrationLoopLength) * passes;
  double secondsPerIteration = seconds / static_cast<double>(iterations);
  counts.pulseLoopCount = RoundCount(kPulseSeconds / secondsPerIteration);
  counts.settleLoopCount = RoundCount(kSettleSeconds / secondsPerIteration);
  counts.nsPerIteration = secondsPerIteration * 1e9;
  return counts;
}

void CalibrateTimer(Context& ctx) {
  int32_t passes = 0;
  uint32_t t0 = ctx.ticks.ReadTicks();
  uint32_t elapsed = 0;
  do {
    SpinLoop(kCalibrationLoopLength);
    uint32_t t1 = ctx.ticks.ReadTicks();
    ++passes;
    elapsed = t1 - t0;  // modulo 2^32, so a wrap of the count does not break it
  } while (!(static_cast<double>(elapsed) > kCalibrationThresholdTicks));
  LoopCounts counts = ComputeLoopCounts(passes, elapsed);
  ctx.state.pulseLoopCount = counts.pulseLoopCount;
  ctx.state.settleLoopCount = counts.settleLoopCount;
  ctx.port.NoteLoopCalibration(counts.nsPerIteration);
}

void CalibrateTimerOnClock(Context& ctx) {
  int32_t passes = 0;
  const uint64_t t0 = ctx.clock.NowNs();
  uint64_t elapsed = 0;
  do {
    SpinLoop(kCalibrationLoopLength);
    ++passes;
    elapsed = ctx.clock.NowNs() - t0;
  } while (elapsed < static_cast<uint64_t>(kQuickCalibrationNs) &&
           passes < kQuickCalibrationMaxPasses);
  LoopCounts counts;
  if (elapsed > 0) {
    const double iterations = static_cast<double>(kCalibrationLoopLength) * passes;
    counts.nsPerIteration = static_cast<double>(elapsed) / iterations;
    counts.pulseLoopCount = RoundCount(static_cast<double>(kPulseNs) / counts.nsPerIteration);
    counts.settleLoopCount = RoundCount(static_cast<double>(kSettleNs) / counts.nsPerIteration);
  }
  ctx.state.pulseLoopCount = counts.pulseLoopCount;
  ctx.state.settleLoopCount = counts.settleLoopCount;
  ctx.port.NoteLoopCalibration(counts.nsPerIteration);
}

void PulseDelay(Context& ctx) { SpendLoop(ctx, ctx.state.pulseLoopCount, kPulseNs); }

void SettleDelay(Context& ctx) { SpendLoop(ctx, ctx.state.settleLoopCount, kSettleNs); }
