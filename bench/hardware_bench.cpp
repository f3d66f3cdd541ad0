// Speed of the per-address hardware calls over a port that costs nothing, and the
// lengths of the calibrated 0.1 ms pulse and 5 us settle wait on the monotonic clock.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hardware/programmer_port.h"
#include "hardware/timing.h"
#include "counting_port.h"
#include "linux/linux_clock.h"
#include "linux/realtime.h"
#include "testing/test_platform.h"

namespace {

void BM_ReadAndClockPerAddress(benchmark::State& state) {
  auto counting = std::make_unique<CountingPort>();
  CountingPort& port = *counting;
  TestPlatform platform(nullptr, std::move(counting));
  platform.state.portBase = 0x378;
  platform.state.signalShadow = kIdleSignalLatch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadDeviceByte(platform.ctx));
    ClockAddress(platform.ctx);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["accesses/address"] =
      static_cast<double>(port.accesses) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadAndClockPerAddress);

// The calibration of this process, made once (about 3 s) for all the delay benchmarks.
const ProgramState& Calibrated() {
  static ProgramState state = [] {
    CountingPort port;
    TestPlatform platform;
    LinuxTickSource ticks;
    MonotonicClock clock;
    Context ctx{platform.state, platform.console, platform.keyboard, clock, ticks,
                platform.tone,  platform.memory,  *platform.files,   port, platform.signals, platform.questions};
    CalibrateTimer(ctx);
    ProgramState result;
    result.pulseLoopCount = platform.state.pulseLoopCount;
    result.settleLoopCount = platform.state.settleLoopCount;
    return result;
  }();
  return state;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
  size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[index];
}

enum class Delay { Pulse, Settle };
enum class Scheduling { Normal, RealTime };

// Times kDelayCalls single calls of one calibrated delay on the monotonic clock, each
// measured around the call, and reports their median, 99th percentile, least and
// greatest length in microseconds. With real time the calls run as SCHED_FIFO with
// the memory locked where the limits allow, pausing as a device operation does.
void RunDelay(benchmark::State& state, Delay delay, Scheduling scheduling) {
  constexpr int kDelayCalls = 20000;
  const ProgramState& calibrated = Calibrated();
  CountingPort port;
  TestPlatform platform;
  MonotonicClock clock;
  Context ctx{platform.state, platform.console, platform.keyboard, clock, platform.clock,
              platform.tone,  platform.memory,  *platform.files,   port, platform.signals, platform.questions};
  platform.state.pulseLoopCount = calibrated.pulseLoopCount;
  platform.state.settleLoopCount = calibrated.settleLoopCount;
  std::vector<double> us;
  us.reserve(kDelayCalls);
  RealTimeSession realTime;
  bool locked = false;
  bool scheduled = false;
  for (auto _ : state) {
    if (scheduling == Scheduling::RealTime) realTime.Enter();
    locked = realTime.Locked();
    uint64_t lastPause = MonotonicNs();
    for (int i = 0; i < kDelayCalls; ++i) {
      const uint64_t start = MonotonicNs();
      if (delay == Delay::Pulse) {
        PulseDelay(ctx);
      } else {
        SettleDelay(ctx);
      }
      const uint64_t end = MonotonicNs();
      us.push_back(static_cast<double>(end - start) / 1000.0);
      if (realTime.Scheduled() && realTime.RunLimitNs() != 0 &&
          end - lastPause >= realTime.RunLimitNs()) {
        timespec pause{0, kRealTimePauseNs};
        nanosleep(&pause, nullptr);
        lastPause = MonotonicNs();
      }
    }
    scheduled = realTime.Scheduled();
    realTime.Leave();
  }
  std::sort(us.begin(), us.end());
  state.counters["calls"] = static_cast<double>(us.size());
  state.counters["median_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
  state.counters["max_us"] = us.back();
  state.counters["min_us"] = us.front();
  state.counters["loopCount"] = delay == Delay::Pulse ? calibrated.pulseLoopCount
                                                      : calibrated.settleLoopCount;
  if (scheduling == Scheduling::RealTime) {
    state.counters["realtime"] = scheduled ? 1 : 0;
    state.counters["locked"] = locked ? 1 : 0;
  }
}

void BM_PulseDelay(benchmark::State& state) { RunDelay(state, Delay::Pulse, Scheduling::Normal); }
void BM_PulseDelayRealTime(benchmark::State& state) {
  RunDelay(state, Delay::Pulse, Scheduling::RealTime);
}
void BM_SettleDelay(benchmark::State& state) {
  RunDelay(state, Delay::Settle, Scheduling::Normal);
}
void BM_SettleDelayRealTime(benchmark::State& state) {
  RunDelay(state, Delay::Settle, Scheduling::RealTime);
}
BENCHMARK(BM_PulseDelay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseDelayRealTime)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleDelay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleDelayRealTime)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
