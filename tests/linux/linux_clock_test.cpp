// The Linux clock: its delays and their drawing (only between bytes, never in a pulse,
// over the operation rig and a slow recording terminal), and the tick source.
#include "linux/linux_clock.h"

#include <gtest/gtest.h>

#include "core/forwarding_port.h"
#include "operations/operation_rig.h"
#include "operations/program_device.h"
#include "platform/recording_terminal.h"
#include "platform/terminal_keyboard.h"

namespace {

// The delay only waits: the screen is presented at its named points, never by a wait.
TEST(LinuxClock, DelayOnlyWaits) {
  Console console;
  RecordingTerminal terminal;
  LinuxClock clock;
  console.Write("Wait");
  const uint64_t before = clock.NowMs();
  clock.DelayMs(2);
  EXPECT_EQ(terminal.flushes, 0);
  EXPECT_GE(clock.NowMs(), before + 2);
}

// Nor does an operation's course: between bytes the keyboard shows the screen.
TEST(LinuxClock, DuringAnOperationDrawsNothing) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  LinuxClock clock;
  clock.NoteOperation(OperationPoint::Start);
  console.Write("Pulse");
  clock.DelayMs(1);
  clock.NoteOperation(OperationPoint::BetweenBytes);
  clock.NoteOperation(OperationPoint::End);
  clock.DelayMs(1);
  EXPECT_EQ(terminal.flushes, 0);
}

// A terminal that drains slowly and notes every write made while the simulated
// programmer's program line is low.
class SlowTerminal : public RecordingTerminal {
 public:
  explicit SlowTerminal(const SimPort& sim) : sim_(sim) {}
  void PutCell(int column, int row, char32_t character, const TerminalStyle& style) override {
    Note();
    RecordingTerminal::PutCell(column, row, character, style);
  }
  void Flush() override {
    Note();
    timespec stall{0, 3000000};
    nanosleep(&stall, nullptr);
    RecordingTerminal::Flush();
  }
  int writes = 0;
  int writesInPulse = 0;

 private:
  void Note() {
    ++writes;
    if ((sim_.SignalLatch() & 0x01) == 0) ++writesInPulse;
  }
  const SimPort& sim_;
};

// The rig's port, whose millisecond waits are slept on a real clock. The simulator keeps
// the rig's virtual clock, so each calibrated wait's real length is passed on to it as
// the time that clock saw, as the simulator sees the real clock in the program.
class RealWaitPort : public ForwardingPort {
 public:
  RealWaitPort(OperationRig& rig, Clock& clock)
      : ForwardingPort(rig.ctx().port), simClock_(rig.simClock), clock_(clock) {}
  void WaitMs(int ms) override {
    ForwardingPort::WaitMs(ms);
    clock_.DelayMs(ms);
  }
  void NoteBusyLoop(int32_t iterations) override {
    ForwardingPort::NoteBusyLoop(iterations);
    waitStartNs_ = clock_.NowNs();
  }
  void NoteWaitNs(int64_t ns) override {
    simClock_.AdvanceNs(clock_.NowNs() - waitStartNs_);
    ForwardingPort::NoteWaitNs(ns);
  }

 private:
  VirtualClock& simClock_;
  Clock& clock_;
  uint64_t waitStartNs_ = 0;
};

// A terminal that sends nothing.
class SilentInput : public KeyInput {
 public:
  int ReadAvailable(uint8_t*, int) override { return 0; }
  void Wait(int) override {}
};

// Programming with 1 ms pulses over the real clock and a slow terminal: the screen is
// written during the run, and never while a pulse is on.
TEST(LinuxClock, ASlowTerminalIsNeverWrittenInsideAPulse) {
  OperationRig rig;
  rig.state().endAddress = 0x3F;
  for (int32_t p = 0; p <= 0x3F; ++p) rig.Buffer(p) = PatternByte(p);
  SlowTerminal terminal(*rig.sim);
  TerminalRenderer renderer(rig.platform->console, terminal);
  LinuxClock clock;
  SilentInput input;
  volatile std::sig_atomic_t quitFlag = 0;
  TerminalKeyboard keyboard(input, renderer, clock, quitFlag);
  RealWaitPort port(rig, clock);
  Context& c = rig.ctx();
  Context ctx{c.state, c.console, keyboard, clock, c.ticks, c.tone, c.memory, c.files, port, c.signals, c.questions};
  EXPECT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_EQ(rig.state().lastMessage, "Device has been programmed OK.");
  EXPECT_EQ(rig.sim->PulsesGiven(), 0x40);
  EXPECT_GT(terminal.writes, 0);
  EXPECT_EQ(terminal.writesInPulse, 0);
}

// A watcher that gives up at once, or spends all but a moment: either way the delay
// lasts its whole time, and the watcher is told the delay's deadline.
TEST(LinuxClock, AWatchedDelayLastsItsWholeTime) {
  class Watcher : public DelayWatcher {
   public:
    explicit Watcher(LinuxClock& clock, bool spends) : clock_(clock), spends_(spends) {}
    void WatchUntilNs(uint64_t deadlineNs) override {
      deadline = deadlineNs;
      while (spends_ && clock_.NowNs() + 2000000 < deadlineNs) {
      }
    }
    uint64_t deadline = 0;

   private:
    LinuxClock& clock_;
    bool spends_;
  };
  for (bool spends : {false, true}) {
    LinuxClock clock;
    Watcher watcher(clock, spends);
    clock.WatchDelays(&watcher);
    const uint64_t before = clock.NowNs();
    clock.DelayMs(20);
    const uint64_t after = clock.NowNs();
    EXPECT_GE(after, before + 20000000) << spends;
    EXPECT_GE(watcher.deadline, before + 20000000) << spends;
    EXPECT_LE(watcher.deadline, after) << spends;
  }
}

// A terminal input that sleeps its waits and notes whether the simulated programmer's
// program line was low at each wait and read.
class PulseNotingInput : public KeyInput {
 public:
  explicit PulseNotingInput(const SimPort& sim) : sim_(sim) {}
  int ReadAvailable(uint8_t*, int) override {
    Note();
    return 0;
  }
  void Wait(int timeoutMs) override {
    Note();
    timespec sleep{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    nanosleep(&sleep, nullptr);
  }
  int looks = 0;
  int looksInPulse = 0;

 private:
  void Note() {
    ++looks;
    if ((sim_.SignalLatch() & 0x01) == 0) ++looksInPulse;
  }
  const SimPort& sim_;
};

// Programming with 1 ms pulses over the real clock watched by the keyboard: the set-up
// and end waits look at the terminal, the pulses never do.
TEST(LinuxClock, WaitsInsideAPulseReadNoKeys) {
  OperationRig rig;
  rig.state().endAddress = 0x0F;
  for (int32_t p = 0; p <= 0x0F; ++p) rig.Buffer(p) = PatternByte(p);
  RecordingTerminal terminal;
  TerminalRenderer renderer(rig.platform->console, terminal);
  LinuxClock clock;
  PulseNotingInput input(*rig.sim);
  volatile std::sig_atomic_t quitFlag = 0;
  TerminalKeyboard keyboard(input, renderer, clock, quitFlag);
  keyboard.WatchPulse(rig.state().pulseOn);
  clock.WatchDelays(&keyboard);
  RealWaitPort port(rig, clock);
  Context& c = rig.ctx();
  Context ctx{c.state, c.console, keyboard, clock, c.ticks, c.tone, c.memory, c.files, port, c.signals, c.questions};
  EXPECT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_EQ(rig.sim->PulsesGiven(), 0x10);
  EXPECT_GT(input.looks, 0);
  EXPECT_EQ(input.looksInPulse, 0);
}

TEST(LinuxTickSource, NeverGoesBackwards) {
  LinuxTickSource ticks;
  uint32_t last = ticks.ReadTicks();
  for (int i = 0; i < 100000; ++i) {
    uint32_t now = ticks.ReadTicks();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
