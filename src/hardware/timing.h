// Timing calibration and the two calibrated waits: the 0.1 ms programming pulse
// (pulseLoopCount) and the 5 us settle wait (settleLoopCount). The counts are measured
// once at start-up against the 18.206482 Hz tick source; the loops are real loops that
// the optimiser can neither remove nor shorten. A wait runs its loop for at most
// kLoopSharePercent of its calibrated count and ends by polling the monotonic clock to
// its deadline: an interruption inside the loop is absorbed by the clock's part unless
// it crosses the deadline, and a loop that came out short (the calibration counts its
// own clock reads as iterations, a processor may speed up after start-up) is made up
// too, so neither wait is ever short.
#pragma once

#include <cstdint>

#include "core/context.h"

// Iterations per measuring pass.
constexpr int32_t kCalibrationLoopLength = 1000;
// The measurement runs until more ticks than this have passed (3.00003 s).
constexpr double kCalibrationThresholdTicks = 54.62;
constexpr double kTicksPerSecond = 18.206482;
constexpr double kPulseSeconds = 0.0001;
constexpr double kSettleSeconds = 0.000005;

constexpr int64_t kPulseNs = 100000;
constexpr int64_t kSettleNs = 5000;
// The part of a calibrated count that a wait spends in its loop; the clock ends it.
constexpr int64_t kLoopSharePercent = 85;

struct LoopCounts {
  int32_t pulseLoopCount = 0;
  int32_t settleLoopCount = 0;
  double nsPerIteration = 0;  // 0 when nothing was measured
};

// The counts that passes measuring passes over elapsedTicks ticks stand for, each
// rounded to the nearest integer (halves away from zero).
LoopCounts ComputeLoopCounts(int32_t passes, uint32_t elapsedTicks);

// Measures the busy loop against ctx.ticks (a little over 3 s), stores pulseLoopCount
// and settleLoopCount and tells the port the time of one iteration. Draws nothing: the
// caller shows the wait.
void CalibrateTimer(Context& ctx);
// The same counts measured against ctx.clock's nanoseconds in about
// kQuickCalibrationNs (never more passes than kQuickCalibrationMaxPasses, so a clock
// that stands still ends it too, with counts of 0). Used where a run cannot spend three
// seconds; the top-up of the delays keeps every wait at its full length whatever the
// counts.
void CalibrateTimerOnClock(Context& ctx);
constexpr int64_t kQuickCalibrationNs = 20000000;
constexpr int32_t kQuickCalibrationMaxPasses = 20000;

// The iterations a wait of a calibrated count spends in its loop: kLoopSharePercent of
// it, rounded down; none for a count below 1.
int32_t LoopShare(int32_t count);

// A busy loop of LoopShare(pulseLoopCount) iterations, then a spin on the clock until
// 0.1 ms has passed since the loop began. The port is told both parts.
void PulseDelay(Context& ctx);
// The same with settleLoopCount and 5 us.
void SettleDelay(Context& ctx);

// The calibrated loop itself: a 32-bit counter from 1 to count, nothing else.
void SpinLoop(int32_t count);
