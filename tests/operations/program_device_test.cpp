// Programming a device over the simulated programmer: the question, the walk, the
// failure prompt and its answers, the Esc messages, the supply and the refusals.
#include "operations/program_device.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/forwarding_port.h"
#include "operation_rig.h"

namespace {

constexpr const char* kQuestion = "Program the device using current options, Y/N ?";
constexpr const char* kFailurePrompt = "Program byte failed. (C)ontinue, (N)onstop, or (S)top ?";
constexpr const char* kWaitMessage = "Programming Device. Please Wait...";

// An 8 KiB blank chip with the given bad cells, the buffer holding the pattern.
struct ProgramRig : OperationRig {
  explicit ProgramRig(std::vector<int32_t> badCells = {}, int32_t chipBytes = 8192)
      : OperationRig(std::vector<uint8_t>(static_cast<size_t>(chipBytes), 0xFF),
                     Settings(std::move(badCells))) {
    for (int32_t p = 0; p < chipBytes; ++p) Buffer(p) = PatternByte(p);
  }
  static SimSettings Settings(std::vector<int32_t> badCells) {
    SimSettings settings;
    settings.badCells = std::move(badCells);
    return settings;
  }
  // True when the chip holds the buffer over the whole range.
  bool ChipHoldsBuffer() {
    for (int32_t a = state().startAddress; a <= state().endAddress; ++a) {
      if (sim->Chip()[a] != Buffer(a - state().startAddress)) return false;
    }
    return true;
  }
};

// The read socket configuration of a 32 KiB device from its program configuration.
std::vector<std::string> ReadSocket32K() {
  return {"socket 84", "ms 50", "socket 84", "ms 50", "socket 84", "ms 50",
          "socket 84", "ms 50", "socket 84", "socket 84", "socket 04"};
}

// The last-message line of the panel as a screen shot shows it.
std::string PanelMessage(const ScreenShot& shot) {
  std::string row = shot.Row(22);
  size_t end = row.find_last_not_of(' ');
  return row.substr(4, end == std::string::npos ? 0 : end - 3);
}

TEST(ProgramDevice, ProgramsTheWholeDeviceAfterY) {
  ProgramRig rig;
  rig.keys().Type("y");
  EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::AskFirst));
  EXPECT_EQ(rig.state().lastMessage, "Device has been programmed OK.");
  EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
  EXPECT_TRUE(rig.ChipHoldsBuffer());
  EXPECT_EQ(rig.beeps(), 2);  // before the question, at the end
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  EXPECT_EQ(rig.sim->SocketLatch(), 0x44);  // the read configuration
  EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
  for (int32_t p = 0; p < 8192; ++p) ASSERT_EQ(rig.Buffer(p), PatternByte(p));  // unchanged
}

TEST(ProgramDevice, AsksOnThePanelAndDoesNothingWithoutY) {
  for (bool extended : {false, true}) {
    ProgramRig rig;
    rig.state().lastMessage = "Device is BLANK";
    WatchingKeyboard watch(rig.keys(), *rig.platform);
    Context ctx = rig.WatchedContext(watch);
    if (extended) rig.keys().PressExtended('Y');
    else rig.keys().Type("N");
    EXPECT_FALSE(ProgramDevice(ctx, ProgramMode::AskFirst));
    ASSERT_EQ(watch.atReads.size(), 1u);  // an extended key too is one read
    EXPECT_EQ(PanelMessage(watch.atReads[0]), std::string("Last Message : ") + kQuestion);
    EXPECT_EQ(rig.state().lastMessage, "");
    EXPECT_EQ(rig.platform->Text(5, 22, 16), "Last Message :  ");  // redrawn empty
    EXPECT_EQ(rig.beeps(), 1);
    EXPECT_TRUE(rig.trace->Events().empty());
    EXPECT_EQ(rig.keys().Pending(), 0u);
  }
}

TEST(ProgramDevice, UnattendedAsksNothingAndKeepsTheLastMessage) {
  ProgramRig rig;
  rig.state().lastMessage = "Device is BLANK";
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  EXPECT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_TRUE(watch.atReads.empty());
  EXPECT_EQ(PanelMessage(watch.atFirstTest), "Last Message : Device is BLANK");
  EXPECT_EQ(watch.atFirstTest.Row(24), MessageRow(kWaitMessage));
  EXPECT_EQ(watch.atFirstTest.Text(30, 17, 24), "Last    Address : 000000");
  EXPECT_EQ(rig.beeps(), 1);  // only at the end
}

// Set-up, one byte and the end, for a 32 KiB device (whose program socket differs from
// its read socket in line 7), at 5 V and at 6 V.
TEST(ProgramDevice, SetUpByteAndEndInHardwareOrder) {
  const std::vector<std::string> programSocket = {
      "socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50",
      "socket 04", "ms 50", "socket 04", "socket 04", "socket 84"};
  const std::vector<std::string> readSocket = ReadSocket32K();
  struct Case {
    uint8_t vccVolts;
    std::vector<std::string> supply;
    uint8_t vcc;  // SignalLatch bit 7 during the run
  };
  const Case cases[] = {{5, {}, 0x80}, {6, {"signal 01"}, 0x00}};
  for (const Case& c : cases) {
    ProgramRig rig({}, 32768);
    rig.state().CurrentDevice.vccVolts = c.vccVolts;
    rig.state().endAddress = 0;
    char text[16];
    auto signal = [&](uint8_t bits) {
      std::snprintf(text, sizeof text, "signal %02x", c.vcc | bits);
      return std::string(text);
    };
    char data[16];
    std::snprintf(data, sizeof data, "data %02x", PatternByte(0));
    std::vector<std::string> expected = Join(
        {ResetSteps(0x00, 0x00), c.supply, {"enable on", "ms 50", "socket 00", signal(0x01)},
         programSocket,
         {signal(0x01), data, signal(0x41), "socket 94", signal(0x41), "loop 4", signal(0x40),
          "ms 1", signal(0x41), "loop 4", "socket 84", signal(0x45), "status", signal(0x41),
          "status", signal(0x41), signal(0x61), signal(0x41)},
         readSocket, ResetSteps(c.vcc | 0x41, 0x04)});
    EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::Unattended)) << int{c.vccVolts};
    EXPECT_EQ(rig.Steps(), expected) << int{c.vccVolts};
  }
}

TEST(ProgramDevice, SAtAFailureStopsThere) {
  ProgramRig rig({0x123});
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  rig.Answers("YS");
  EXPECT_FALSE(ProgramDevice(ctx, ProgramMode::AskFirst));
  EXPECT_EQ(rig.state().lastMessage, "Device FAILED to program correctly.");
  EXPECT_EQ(rig.state().lastAddress, 0x123);
  const OperationOutcome& outcome = rig.state().lastOutcome;
  EXPECT_EQ(outcome.what, OutcomeKind::ByteFailedStopped);
  EXPECT_EQ(outcome.address, 0x123);
  EXPECT_EQ(outcome.bytesPassedOver, 0);
  ASSERT_EQ(outcome.listed.size(), 1u);
  EXPECT_EQ(outcome.listed[0].address, 0x123);
  EXPECT_EQ(outcome.listed[0].wanted, PatternByte(0x123));
  EXPECT_NE(outcome.listed[0].read, PatternByte(0x123));
  EXPECT_EQ(rig.beeps(), 2);  // the question and the failure; none at the end
  ASSERT_EQ(watch.atReads.size(), 2u);
  EXPECT_EQ(PanelMessage(watch.atReads[1]), std::string("Last Message : ") + kFailurePrompt);
  EXPECT_EQ(watch.atReads[1].Row(24), MessageRow(""));
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  EXPECT_EQ(rig.sim->SocketLatch(), 0x44);
  EXPECT_EQ(rig.platform->Row(24), MessageRow(""));
  std::vector<std::string> steps = rig.Steps();
  std::vector<std::string> end = Join(
      {{"socket 44", "ms 50", "socket 44", "ms 50", "socket 44", "ms 50", "socket 44", "ms 50",
        "socket 44", "socket 44", "socket 44"},
       ResetSteps(0xC1, 0x44)});
  ASSERT_GE(steps.size(), end.size());
  EXPECT_EQ(std::vector<std::string>(steps.end() - end.size(), steps.end()), end);
}

TEST(ProgramDevice, CContinuesAndAsksAgainAtTheNextFailure) {
  ProgramRig rig({0x10, 0x20});
  WatchingKeyboard watch(rig.keys(), *rig.platform);
  Context ctx = rig.WatchedContext(watch);
  rig.Answers("YcC");
  EXPECT_TRUE(ProgramDevice(ctx, ProgramMode::AskFirst));
  EXPECT_EQ(rig.state().lastMessage, "Device programmed, but some bytes FAILED.");
  EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
  const OperationOutcome& outcome = rig.state().lastOutcome;
  EXPECT_EQ(outcome.what, OutcomeKind::BytesPassedOver);
  EXPECT_EQ(outcome.bytesPassedOver, 2);
  ASSERT_EQ(outcome.listed.size(), 2u);
  EXPECT_EQ(outcome.listed[0].address, 0x10);
  EXPECT_EQ(outcome.listed[1].address, 0x20);
  EXPECT_EQ(rig.beeps(), 4);
  ASSERT_EQ(watch.afterReads.size(), 3u);
  EXPECT_EQ(watch.afterReads[1].Row(24), MessageRow(kWaitMessage));
  EXPECT_FALSE(rig.keys().Exhausted());
}

TEST(ProgramDevice, NGoesOnWithoutFurtherQuestions) {
  ProgramRig rig({0x10, 0x20, 0x30});
  rig.Answers("YN");
  EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::AskFirst));
  EXPECT_EQ(rig.state().lastMessage, "Device programmed, but some bytes FAILED.");
  EXPECT_EQ(rig.beeps(), 3);  // question, first failure, end
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::BytesPassedOver);
  EXPECT_EQ(rig.state().lastOutcome.bytesPassedOver, 3);
  EXPECT_EQ(rig.state().lastOutcome.listed.size(), 3u);
  EXPECT_FALSE(rig.keys().Exhausted());
  EXPECT_EQ(rig.sim->Chip()[0x31], PatternByte(0x31));
}

TEST(ProgramDevice, AnExtendedKeyAtThePromptContinues) {
  ProgramRig rig({0x10});
  rig.Answers("Y");
  rig.keys().HoldNextFor(1 << 30);
  rig.keys().PressExtended(0x1F);  // Alt+S
  EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::AskFirst));
  EXPECT_EQ(rig.keys().Pending(), 0u);
  EXPECT_FALSE(rig.keys().Exhausted());
}

TEST(ProgramDevice, EscMessageTellsWhetherAnErrorOccured) {
  struct Case {
    std::vector<int32_t> badCells;
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {{}, "Y", "Device programmed correctly up to Last Address."},
      {{0x10}, "YC", "Programming STOPPED at Last Address. An ERROR also occured."},
      {{0x10}, "YN", "Programming STOPPED at Last Address. An ERROR also occured."},
  };
  for (const Case& c : cases) {
    ProgramRig rig(c.badCells);
    rig.Answers(c.keys);
    // Behind an answer the Esc's key tests count from the failure at 0x10 on.
    rig.keys().HoldNextFor(c.badCells.empty() ? 0x40 : 0x30);
    rig.keys().Press(KeyCode::Esc);
    EXPECT_FALSE(ProgramDevice(rig.ctx(), ProgramMode::AskFirst)) << c.keys;
    EXPECT_EQ(rig.state().lastMessage, c.message) << c.keys;
    EXPECT_EQ(rig.state().lastAddress, 0x40) << c.keys;
    EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped) << c.keys;
    EXPECT_EQ(rig.state().lastOutcome.bytesPassedOver, static_cast<int>(c.badCells.size()));
    EXPECT_EQ(rig.beeps(), c.badCells.empty() ? 1 : 2) << c.keys;  // no beep at the end
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
    EXPECT_EQ(rig.sim->SocketLatch(), 0x44);
    EXPECT_EQ(rig.sim->Chip()[0x41], 0xFF);  // nothing beyond the stop
  }
}

// A request to end the program answers the failure prompt with Esc: the run goes on
// to the stop test, which stops at the failing byte.
TEST(ProgramDevice, AQuitRequestAtThePromptStopsAtThatByte) {
  ProgramRig rig({0x10});
  rig.keys().Type("Y");  // the prompt finds no key: the keyboard asks the program to end
  EXPECT_FALSE(ProgramDevice(rig.ctx(), ProgramMode::AskFirst));
  EXPECT_TRUE(rig.keys().QuitRequested());
  EXPECT_EQ(rig.state().lastMessage,
            "Programming STOPPED at Last Address. An ERROR also occured.");
  EXPECT_EQ(rig.state().lastAddress, 0x10);
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
}

TEST(ProgramDevice, APartialRangeProgramsFromBufferIndexZero) {
  ProgramRig rig;
  rig.state().startAddress = 0x100;
  rig.state().endAddress = 0x1FF;
  EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::Unattended));
  EXPECT_EQ(rig.sim->Chip()[0x100], PatternByte(0));
  EXPECT_EQ(rig.sim->Chip()[0x1FF], PatternByte(0xFF));
  EXPECT_EQ(rig.sim->Chip()[0xFF], 0xFF);
  EXPECT_EQ(rig.sim->Chip()[0x200], 0xFF);
  EXPECT_EQ(rig.sim->PulsesGiven(), 0x100);
}

// Algorithms 1 and 2 give no pulse: each byte is read back with the program socket
// pattern and the programming voltage off, which is a read-back and breaks no rule,
// also on the sizes whose program pattern differs from the read pattern.
TEST(ProgramDevice, AlgorithmsWithoutAPulseReadBackWithinTheRules) {
  for (uint8_t algorithm : {1, 2}) {
    for (int32_t chipBytes : {8192, 32768, 65536, 524288}) {
      std::vector<uint8_t> chip(static_cast<size_t>(chipBytes), 0xFF);
      for (int32_t p = 0; p < 32; ++p) chip[p] = PatternByte(p);
      OperationRig rig(chip);
      for (int32_t p = 0; p < 32; ++p) rig.Buffer(p) = PatternByte(p);
      rig.state().CurrentDevice.algorithm = algorithm;
      rig.state().endAddress = 31;
      EXPECT_TRUE(ProgramDevice(rig.ctx(), ProgramMode::Unattended)) << chipBytes;
      EXPECT_EQ(rig.state().lastMessage, "Device has been programmed OK.") << chipBytes;
      EXPECT_EQ(rig.sim->PulsesGiven(), 0);
      EXPECT_EQ(rig.sim->ViolationCount(), 0) << int{algorithm} << " " << chipBytes << "\n"
                                              << rig.Violations();
    }
  }
}

// Passes everything on to the rig's port, keeps the virtual time (both virtual clocks
// together: every wait advances one of them) of each programLine change, and asks the
// keyboard to quit once a given pulse has lasted a given time.
class QuitDuringPulsePort : public ForwardingPort {
 public:
  QuitDuringPulsePort(OperationRig& rig, int quitInPulse, uint64_t quitAfterNs)
      : ForwardingPort(rig.ctx().port),
        rig_(rig),
        quitInPulse_(quitInPulse),
        quitAfterNs_(quitAfterNs) {}

  PortResult WriteControl(uint16_t base, uint8_t value) override {
    const PortResult result = ForwardingPort::WriteControl(base, value);
    const bool low = (rig_.sim->SignalLatch() & 0x01) == 0;
    if (low && !low_) {
      ++pulses_;
      pulseStartNs_ = Now();
    }
    if (!low && low_ && quitAtNs > 0 && highAfterQuitNs == 0) highAfterQuitNs = Now();
    low_ = low;
    return result;
  }
  void WaitMs(int ms) override {
    ForwardingPort::WaitMs(ms);
    MaybeQuit();
  }
  void NoteWaitNs(int64_t ns) override {
    ForwardingPort::NoteWaitNs(ns);
    MaybeQuit();
  }

  uint64_t quitAtNs = 0;         // when the quit was requested
  uint64_t highAfterQuitNs = 0;  // when programLine went high after it

 private:
  uint64_t Now() const { return rig_.simClock.NowNs() + rig_.platform->clock.NowNs(); }
  // The request falls inside the wait that has just passed its moment.
  void MaybeQuit() {
    if (!low_ || pulses_ != quitInPulse_ || quitAtNs > 0) return;
    if (Now() < pulseStartNs_ + quitAfterNs_) return;
    quitAtNs = pulseStartNs_ + quitAfterNs_;
    rig_.keys().RequestQuit();
  }

  OperationRig& rig_;
  int quitInPulse_;
  uint64_t quitAfterNs_;
  int pulses_ = 0;
  bool low_ = true;  // the latch starts at 0: not a pulse until the line has been high
  uint64_t pulseStartNs_ = 0;
};

// A quit request 150 ms into a final pulse of 500 ms: the pulse ends with the 99 ms
// piece under way, the byte is read back once, and the run ends at once with the read
// socket and the reset.
TEST(ProgramDevice, AQuitEndsALongPulseWithinAPieceAndTheRunAtOnce) {
  ProgramRig rig({}, 32768);
  rig.state().CurrentDevice.pulseWidth = 50;
  rig.state().CurrentDevice.finalPulseFactor = 10;
  rig.state().endAddress = 0x10;
  QuitDuringPulsePort port(rig, 2, 150000000);
  Context& c = rig.ctx();
  Context ctx{c.state, c.console, c.keyboard, c.clock, c.ticks, c.tone, c.memory, c.files, port, c.signals, c.questions};
  EXPECT_FALSE(ProgramDevice(ctx, ProgramMode::Unattended));
  ASSERT_GT(port.quitAtNs, 0u);
  EXPECT_GT(port.highAfterQuitNs, port.quitAtNs);
  EXPECT_LE(port.highAfterQuitNs - port.quitAtNs, 99000000u);
  EXPECT_EQ(rig.state().lastMessage, "Device programmed correctly up to Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0);
  const std::vector<std::string> tail =
      Join({{"signal c0", "ms 99", "ms 99", "signal c1", "loop 4", "socket 84"},
            {"signal c5", "status", "signal c1", "status"}, ReadSocket32K(),
            ResetSteps(0xC1, 0x04)});
  const std::vector<std::string> steps = rig.Steps();
  ASSERT_GE(steps.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(steps.end() - static_cast<std::ptrdiff_t>(tail.size()),
                                     steps.end()),
            tail);
}

// A quit 50 ms into the first 200 ms pulse of address 0: the cut pulse ends with its
// piece, the byte is read back once, and the run claims only what read back right.
TEST(ProgramDevice, AQuitThatCutsAPulseClaimsNoUnverifiedByte) {
  struct Case {
    int pulsesToProgram;  // 2: the cut pulse leaves the cell blank
    const char* message;
    bool programmed;
  };
  const Case cases[] = {
      {1, "Device programmed correctly up to Last Address.", true},
      {2, "Programming STOPPED at Last Address. An ERROR also occured.", false},
  };
  for (const Case& c : cases) {
    SimSettings settings;
    settings.pulsesToProgram = c.pulsesToProgram;
    OperationRig rig(std::vector<uint8_t>(8192, 0xFF), settings);
    rig.Buffer(0) = 0x5A;
    rig.state().CurrentDevice.pulseWidth = 200;
    QuitDuringPulsePort port(rig, 1, 50000000);
    Context& k = rig.ctx();
    Context ctx{k.state, k.console, k.keyboard, k.clock, k.ticks, k.tone, k.memory, k.files, port,
                k.signals, k.questions};
    EXPECT_FALSE(ProgramDevice(ctx, ProgramMode::Unattended));
    ASSERT_GT(port.quitAtNs, 0u);
    EXPECT_EQ(rig.state().lastMessage, c.message) << c.pulsesToProgram;
    EXPECT_EQ(rig.state().lastAddress, 0);
    EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
    EXPECT_EQ(rig.state().lastOutcome.listed.size(), c.programmed ? 0u : 1u);
    EXPECT_EQ(rig.state().lastOutcome.bytesPassedOver, 0);
    EXPECT_EQ(rig.sim->Chip()[0], c.programmed ? 0x5A : 0xFF);
    EXPECT_EQ(rig.sim->PulsesGiven(), 1);
    // One pulse, then one read-back, then the end of the run.
    const std::vector<std::string> steps = rig.Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "status"), 2) << c.pulsesToProgram;
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  }
}

// Passes everything on to the rig's port, counts the pulses as the program line falls,
// and keeps the pulse figures the run reports.
class PulseCountingPort : public ForwardingPort {
 public:
  explicit PulseCountingPort(OperationRig& rig) : ForwardingPort(rig.ctx().port), rig_(rig) {}

  PortResult WriteControl(uint16_t base, uint8_t value) override {
    const PortResult result = ForwardingPort::WriteControl(base, value);
    const bool low = (rig_.sim->SignalLatch() & 0x01) == 0;
    if (low && !low_) ++pulses_;
    low_ = low;
    return result;
  }
  void NotePulses(const PulseFigures& figures) override {
    reported.push_back(PulseFiguresLine(figures));
    ForwardingPort::NotePulses(figures);
  }

  std::vector<std::string> reported;

 protected:
  // Whether the program line is low now, and the number of the pulse it is in.
  bool InPulse(int pulse) const { return low_ && pulse == pulses_; }
  OperationRig& rig_;

 private:
  int pulses_ = 0;
  bool low_ = true;
};

// Stretches chosen pulses by waiting longer inside them.
class StretchingPort : public PulseCountingPort {
 public:
  StretchingPort(OperationRig& rig, std::vector<std::pair<int, int>> extraMsByPulse)
      : PulseCountingPort(rig), extra_(std::move(extraMsByPulse)) {}

  void WaitMs(int ms) override {
    ForwardingPort::WaitMs(ms);
    for (const auto& [pulse, extraMs] : extra_) {
      if (InPulse(pulse)) rig_.simClock.DelayMs(extraMs);
    }
  }

 private:
  std::vector<std::pair<int, int>> extra_;
};

// 100 pulses of 1 ms on the virtual clock, the 50th lasting 2 ms (not over twice its
// width) and the 100th 10 ms: each run reports its own figures once, at its end.
TEST(ProgramDevice, EachRunReportsTheMeasuredWidthsOfItsPulses) {
  ProgramRig rig;
  rig.state().endAddress = 99;
  StretchingPort port(rig, {{50, 1}, {100, 9}});
  Context& k = rig.ctx();
  // The clock the pulses are measured on is the one the simulator's waits advance.
  Context ctx{k.state, k.console, k.keyboard, rig.simClock, k.ticks, k.tone, k.memory, k.files,
              port,    k.signals, k.questions};
  ASSERT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_EQ(port.reported, (std::vector<std::string>{
                               "pulses 100 median_us 1000.000 p99_us 2000.000 max_us "
                               "10000.000 over2x 1"}));
  rig.state().endAddress = 9;
  ASSERT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_EQ(port.reported.back(),
            "pulses 10 median_us 1000.000 p99_us 1000.000 max_us 1000.000 over2x 0");
}

// Interrupts the loop of the calibrated wait inside the chosen pulses for the given
// microseconds on the jumping clock (and on the simulator's).
class InterruptingPort : public PulseCountingPort {
 public:
  InterruptingPort(OperationRig& rig, JumpingClock& clock,
                   std::vector<std::pair<int, uint64_t>> interruptUsByPulse)
      : PulseCountingPort(rig), clock_(clock), jumps_(std::move(interruptUsByPulse)) {}

  void NoteBusyLoop(int32_t iterations) override {
    ForwardingPort::NoteBusyLoop(iterations);
    for (const auto& [pulse, us] : jumps_) {
      if (!InPulse(pulse)) continue;
      // The machine stops for all: the simulator's clock sees the interruption too.
      clock_.ArmJump(us);
      rig_.simClock.AdvanceUs(us);
    }
  }

 private:
  JumpingClock& clock_;
  std::vector<std::pair<int, uint64_t>> jumps_;
};

// 100 calibrated 0.1 ms pulses on the jumping clock: an interruption of 10 us inside
// the 30th pulse's loop is absorbed by the wait's clock part; one of 5 ms inside the
// 60th crosses the deadline, and that pulse lasts as long as the interruption.
TEST(ProgramDevice, AnInterruptionInsideACalibratedPulseCountsOnlyWhenItCrossesItsEnd) {
  ProgramRig rig;
  rig.state().endAddress = 99;
  rig.state().CurrentDevice.pulseWidth = 0;
  rig.state().CurrentDevice.finalPulseFactor = 0;
  rig.state().pulseLoopCount = 100;
  rig.state().settleLoopCount = 5;
  JumpingClock clock;
  InterruptingPort port(rig, clock, {{30, 10}, {60, 5000}});
  Context& k = rig.ctx();
  Context ctx{k.state, k.console, k.keyboard, clock,     k.ticks,    k.tone,
              k.memory, k.files,  port,       k.signals, k.questions};
  ASSERT_TRUE(ProgramDevice(ctx, ProgramMode::Unattended));
  EXPECT_EQ(port.reported, (std::vector<std::string>{
                               "pulses 100 median_us 100.000 p99_us 100.000 max_us "
                               "5000.000 over2x 1"}));
}

// The same with a final pulse of 1275 calibrated 0.1 ms widths (127.5 ms): it ends at
// the width under way.
TEST(ProgramDevice, AQuitEndsALongPulseOfCalibratedWidths) {
  SimSettings settings;
  settings.pulsesToProgram = 5;
  OperationRig rig(std::vector<uint8_t>(8192, 0xFF), settings);
  rig.Buffer(0) = 0x00;
  rig.state().CurrentDevice.pulseWidth = 0;
  rig.state().CurrentDevice.finalPulseFactor = 255;
  QuitDuringPulsePort port(rig, 6, 20000000);
  Context& c = rig.ctx();
  Context ctx{c.state, c.console, c.keyboard, c.clock, c.ticks, c.tone, c.memory, c.files, port, c.signals, c.questions};
  EXPECT_FALSE(ProgramDevice(ctx, ProgramMode::Unattended));
  ASSERT_GT(port.quitAtNs, 0u);
  EXPECT_LE(port.highAfterQuitNs - port.quitAtNs, 99000000u);
  const std::vector<std::string> steps = rig.Steps();
  const auto widths = std::count_if(steps.begin(), steps.end(), [](const std::string& step) {
    return step.rfind("loop ", 0) == 0;
  });
  // Five single pulses and their settle waits, 200 widths of the final pulse, and the
  // settle waits around it.
  EXPECT_EQ(widths, 5 * 3 + 200 + 2);
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
}

}  // namespace
