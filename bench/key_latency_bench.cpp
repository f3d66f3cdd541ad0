// The main menu's key latency: the time from a key's byte arriving on the terminal to
// the idle loop having taken the key, with the idle calls' real waits (two of 50 ms)
// and the real terminal keyboard. The byte arrives at a chosen point of the waits, so
// each run lands at another phase of the idle call; Q is the key, so MainMenu returns
// as soon as it has the key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "counting_port.h"
#include "null_output.h"
#include "linux/fd_key_input.h"
#include "linux/linux_clock.h"
#include "platform/terminal_keyboard.h"
#include "testing/test_platform.h"
#include "shell/main_menu.h"

namespace {

// The real clock, which types the key into the terminal once a given time of waits has
// passed, in the middle of a wait where it falls there, and notes when.
class TypingClock : public Clock {
 public:
  TypingClock(LinuxClock& clock, int terminalFd) : clock_(clock), fd_(terminalFd) {}
  void TypeAfter(int waitedMs) {
    leftMs_ = waitedMs;
    typed_ = false;
  }
  void DelayMs(int ms) override {
    if (typed_ || ms < leftMs_) {
      if (!typed_) leftMs_ -= ms;
      clock_.DelayMs(ms);
      return;
    }
    clock_.DelayMs(leftMs_);
    typedNs = MonotonicNs();
    typed_ = write(fd_, "q", 1) == 1;
    clock_.DelayMs(ms - leftMs_);
  }
  uint64_t NowMs() override { return clock_.NowMs(); }
  uint64_t NowNs() override { return clock_.NowNs(); }
  uint64_t typedNs = 0;

 private:
  LinuxClock& clock_;
  int fd_;
  int leftMs_ = 0;
  bool typed_ = true;
};

// A port whose waits are the clock's, as the real ones are.
class WaitingPort : public CountingPort {
 public:
  explicit WaitingPort(Clock& clock) : clock_(clock) {}
  void WaitMs(int ms) override { clock_.DelayMs(ms); }

 private:
  Clock& clock_;
};

// Argument: the milliseconds of idle waits before the key arrives (past the first idle
// call, so the menu is in its loop).
void BM_MainMenuKeyLatency(benchmark::State& state) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  TestPlatform platform;
  platform.StartUpState();
  NullOutput output;
  TerminalRenderer renderer(platform.console, output);
  LinuxClock linuxClock;
  TypingClock clock(linuxClock, pipeEnds[1]);
  WaitingPort port(clock);
  volatile std::sig_atomic_t quitFlag = 0;
  FdKeyInput input(pipeEnds[0], quitFlag);
  TerminalKeyboard keyboard(input, renderer, clock, quitFlag);
  Context ctx{platform.state, platform.console, keyboard, clock, platform.clock,
              platform.tone, platform.memory, *platform.files, port, platform.signals, platform.questions};
  double totalMs = 0;
  double worstMs = 0;
  for (auto _ : state) {
    clock.TypeAfter(static_cast<int>(state.range(0)));
    MainMenu(ctx);
    const double ms = static_cast<double>(MonotonicNs() - clock.typedNs) / 1e6;
    state.SetIterationTime(ms / 1000);
    totalMs += ms;
    worstMs = std::max(worstMs, ms);
  }
  state.counters["mean_ms"] = totalMs / static_cast<double>(state.iterations());
  state.counters["max_ms"] = worstMs;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}
BENCHMARK(BM_MainMenuKeyLatency)
    ->Arg(100)->Arg(110)->Arg(125)->Arg(140)->Arg(150)->Arg(160)->Arg(175)->Arg(190)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
