// Speed of the per-address hardware calls over a port that costs nothing, and the
// accuracy of the calibrated 0.1 ms pulse against the monotonic clock.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hardware/programmer_port.h"
#include "hardware/timing.h"
#include "counting_port.h"
#include "platform/linux_clock.h"
#include "platform/test_platform.h"

namespace {

uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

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

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// Calibrates once (about 3 s), then times single PulseDelay calls. Reports the median
// and the 10th..90th percentile spread, in percent of 100 us.
void BM_PulseDelayAccuracy(benchmark::State& state) {
  CountingPort port;
  TestPlatform platform;
  LinuxTickSource ticks;
  Context ctx{platform.state, platform.console, platform.keyboard, platform.clock, ticks,
              platform.tone,  platform.memory,  *platform.files,   port};
  CalibrateTimer(ctx);
  std::vector<double> percent;
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i) {
      uint64_t start = MonotonicNs();
      PulseDelay(ctx);
      uint64_t end = MonotonicNs();
      percent.push_back(static_cast<double>(end - start) / 100000.0 * 100.0);
    }
  }
  state.counters["pulseLoopCount"] = ctx.state.pulseLoopCount;
  state.counters["settleLoopCount"] = ctx.state.settleLoopCount;
  state.counters["median_%"] = Percentile(percent, 0.5);
  state.counters["p10_%"] = Percentile(percent, 0.1);
  state.counters["p90_%"] = Percentile(percent, 0.9);
  state.counters["spread_%"] = Percentile(percent, 0.9) - Percentile(percent, 0.1);
}
BENCHMARK(BM_PulseDelayAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
