// What a register access costs through the ppdev backend, one ioctl each, against the
// FUSE stand-in, beside the same accesses on the simulator in the process. The stand-in
// is mounted on a temporary file in a mount namespace of this process's own, so
// nothing shows outside it; without root or /dev/fuse those benchmarks are skipped.
// A FUSE ioctl is two trips through the kernel to another process, so it costs many
// times what an ioctl on a real port does; the per-address figures show how many
// accesses an address takes, which bounds what a real port can do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/programmer_wiring.h"
#include "hardware/programmer_port.h"
#include "linux/linux_clock.h"
#include "ports/ppdev_port.h"
#include "ports/sim_port.h"
#include "testing/test_platform.h"

namespace {

constexpr uint16_t kBase = 0x378;

// One register access of each kind, the three the backend sends as ioctls.
void AccessEachRegister(PortIo& port, uint8_t value) {
  port.WriteData(kBase, value);
  benchmark::DoNotOptimize(port.ReadStatus(kBase));
  port.WriteControl(kBase, static_cast<uint8_t>(0x0B ^ (value & 0x02)));
}

// One ReadDeviceByte and one ClockAddress, as every address of a read takes them, over
// the port given.
void ReadAddresses(benchmark::State& state, std::unique_ptr<PortIo> port) {
  TestPlatform platform(nullptr, std::move(port));
  platform.state.portBase = kBase;
  platform.state.signalShadow = kIdleSignalLatch;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadDeviceByte(platform.ctx));
    ClockAddress(platform.ctx);
  }
  state.SetItemsProcessed(state.iterations());
}

std::unique_ptr<SimPort> Simulator(Clock& clock) {
  SimSettings settings;
  settings.chipBytes = 8192;
  return std::make_unique<SimPort>(clock, settings, std::vector<uint8_t>(8192, 0xFF));
}

void BM_SimulatorRegisterAccess(benchmark::State& state) {
  MonotonicClock clock;
  std::unique_ptr<SimPort> sim = Simulator(clock);
  uint8_t value = 0;
  for (auto _ : state) AccessEachRegister(*sim, value++);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SimulatorRegisterAccess);

void BM_SimulatorReadPerAddress(benchmark::State& state) {
  MonotonicClock clock;
  ReadAddresses(state, Simulator(clock));
}
BENCHMARK(BM_SimulatorReadPerAddress);

#ifdef VELKOR_STAND_IN_BINARY

// The stand-in mounted on dev/parport0 of a temporary tree that also holds the
// proc entry giving it base 0x378, for the life of the process.
class MountedStandIn {
 public:
  static MountedStandIn& Get() {
    static MountedStandIn mounted;
    return mounted;
  }
  bool Ready() const { return why_.empty(); }
  const std::string& WhyNot() const { return why_; }
  PpdevPaths Paths() const { return {root_ + "/proc", root_ + "/dev"}; }

 private:
  MountedStandIn() {
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "needs root and /dev/fuse";
      return;
    }
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = "needs a mount namespace";
      return;
    }
    char pattern[] = "/tmp/velkor_stand_in_bench_XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ + "/proc/parport0");
    std::filesystem::create_directories(root_ + "/dev");
    std::ofstream(root_ + "/proc/parport0/base-addr") << "888\t-1\n";
    std::ofstream(root_ + "/dev/parport0");
    Launch();
  }
  ~MountedStandIn() {
    if (child_ > 0) {
      umount2((root_ + "/dev/parport0").c_str(), MNT_DETACH);
      waitpid(child_, nullptr, 0);
    }
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  void Launch() {
    const std::string device = root_ + "/dev/parport0";
    const std::string state = root_ + "/state";
    child_ = fork();
    if (child_ == 0) {
      // The benchmarks read with the programmer off: the simulator's list of the reads
      // that break its rules is of no interest here.
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl(VELKOR_STAND_IN_BINARY, VELKOR_STAND_IN_BINARY, state.c_str(), device.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 500; ++tries) {
      struct statfs fs {};
      if (statfs(device.c_str(), &fs) == 0 && fs.f_type == 0x65735546) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    why_ = "the stand-in did not mount";
  }

  std::string root_;
  std::string why_;
  pid_t child_ = -1;
};

void BM_StandInRegisterAccess(benchmark::State& state) {
  MountedStandIn& standIn = MountedStandIn::Get();
  if (!standIn.Ready()) {
    state.SkipWithError(standIn.WhyNot().c_str());
    return;
  }
  MonotonicClock clock;
  PpdevPort port(clock, standIn.Paths());
  std::string reason;
  if (!port.Available(kBase, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  uint8_t value = 0;
  for (auto _ : state) AccessEachRegister(port, value++);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_StandInRegisterAccess);

// Per address of a read: 2 data writes, 6 control writes and 2 status reads in
// ReadDeviceByte, 3 data and 9 control writes in ClockAddress (control reads cost no
// ioctl): 22 ioctls.
void BM_StandInReadPerAddress(benchmark::State& state) {
  MountedStandIn& standIn = MountedStandIn::Get();
  if (!standIn.Ready()) {
    state.SkipWithError(standIn.WhyNot().c_str());
    return;
  }
  MonotonicClock clock;
  ReadAddresses(state, std::make_unique<PpdevPort>(clock, standIn.Paths()));
}
BENCHMARK(BM_StandInReadPerAddress);

#endif

}  // namespace
