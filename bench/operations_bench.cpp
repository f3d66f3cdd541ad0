// The device operations over a 512 KiB range on a port that answers at once: the time
// per device address beside the register accesses per address, so the frame's own cost
// (progress, key test, buffer position) can be seen against the port accesses.
#include <benchmark/benchmark.h>

#include <memory>

#include "devicetypes/type_library.h"
#include "operations/blank_check.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"
#include "counting_port.h"
#include "testing/test_platform.h"

namespace {

// A keyboard on which no key is ever waiting; a question is answered Y.
class SilentKeyboard : public Keyboard {
 public:
  bool KeyPressed() override { return false; }
  Key ReadKey() override { return {'Y'}; }
  bool QuitRequested() override { return false; }
};

// A 512 KiB device selected over the counting port, the buffer blank.
struct BenchRig {
  BenchRig() : platform(nullptr, std::make_unique<CountingPort>()) {
    platform.StartUpState();
    DeviceType type;
    type.sizeCode = 19;
    type.vccVolts = 5;
    type.pulseRetries = 25;
    SetPulseWidth(type, 1);
    platform.state.TypeLibrary[1] = type;
    platform.state.typeCount = 1;
    SelectDeviceType(platform.ctx, 1);
  }
  Context WithSilentKeyboard() {
    Context& c = platform.ctx;
    return Context{c.state, c.console, keyboard, c.clock, c.ticks, c.tone, c.memory, c.files,
                   c.port, c.signals, c.questions};
  }
  CountingPort& port() { return static_cast<CountingPort&>(*platform.port); }

  TestPlatform platform;
  SilentKeyboard keyboard;
};

// Runs one operation per iteration and reports time and accesses per device address.
template <typename Operation>
void RunOperation(benchmark::State& state, Operation operation) {
  BenchRig rig;
  Context ctx = rig.WithSilentKeyboard();
  const int64_t addresses = int64_t{rig.platform.state.endAddress} + 1;
  for (auto _ : state) {
    operation(ctx);
    benchmark::ClobberMemory();
  }
  state.counters["time_per_address"] = benchmark::Counter(
      static_cast<double>(addresses),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["accesses_per_address"] =
      static_cast<double>(rig.port().accesses) /
      (static_cast<double>(state.iterations()) * static_cast<double>(addresses));
}

void BM_BlankCheck512K(benchmark::State& state) {
  RunOperation(state, [](Context& ctx) { benchmark::DoNotOptimize(BlankCheck(ctx)); });
}
void BM_ReadDevice512K(benchmark::State& state) {
  RunOperation(state, [](Context& ctx) { ReadDevice(ctx); });
}
void BM_CompareDevice512K(benchmark::State& state) {
  RunOperation(state, [](Context& ctx) { benchmark::DoNotOptimize(VerifyDevice(ctx, VerifyMode::Compare)); });
}
void BM_ProgramDevice512K(benchmark::State& state) {
  RunOperation(state, [](Context& ctx) { benchmark::DoNotOptimize(ProgramDevice(ctx, ProgramMode::Unattended)); });
}

BENCHMARK(BM_BlankCheck512K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDevice512K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareDevice512K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramDevice512K)->Unit(benchmark::kMillisecond);

}  // namespace
