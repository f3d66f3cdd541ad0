// Test support for the device operations: a TestPlatform whose port is the simulated
// programmer seen through a recording port, a decoder that turns recorded register
// accesses into latch-level steps ("signal c1", "enable on", "ms 50"), and a keyboard
// that notes what the screen showed whenever the operation asked for a key.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devicetypes/type_library.h"
#include "hardware/programmer_port.h"
#include "hardware/sim_platform.h"
#include "testing/recording_port.h"
#include "ports/sim_port.h"
#include "testing/test_platform.h"

// The latch-level steps of a register trace. A latch write is a data-register write
// and three control writes; its middle write is where the latch takes the byte:
// "socket xx", "signal xx" or "data xx". A control write outside a latch write is the
// enable line: "enable on" / "enable off". "status" is a status read, "ms n" and
// "loop n" are the waits.
inline std::vector<std::string> LatchSteps(const std::vector<PortEvent>& events) {
  std::vector<std::string> steps;
  uint8_t data = 0;
  uint8_t previous = 0;
  int pulseWrites = -1;  // control writes seen of the latch write under way; -1: none
  char text[32];
  for (const PortEvent& e : events) {
    using K = PortEvent::Kind;
    switch (e.kind) {
      case K::WriteData:
        data = static_cast<uint8_t>(e.value);
        pulseWrites = 0;
        break;
      case K::ReadControl: break;
      case K::ReadStatus: steps.push_back("status"); break;
      case K::WaitMs: steps.push_back("ms " + std::to_string(e.value)); break;
      case K::BusyLoop: steps.push_back("loop " + std::to_string(e.value)); break;
      case K::WriteControl: {
        uint8_t value = static_cast<uint8_t>(e.value);
        if (pulseWrites < 0) {
          steps.push_back((value & 0x08) ? "enable off" : "enable on");
        } else if (++pulseWrites == 2) {
          uint8_t changed = previous ^ value;
          const char* latch = (changed & 0x01) ? "socket" : (changed & 0x02) ? "signal" : "data";
          std::snprintf(text, sizeof text, "%s %02x", latch, data);
          steps.push_back(text);
        } else if (pulseWrites == 3) {
          pulseWrites = -1;
        }
        previous = value;
        break;
      }
    }
  }
  return steps;
}

// The steps of ResetProgrammer from the given shadows: what every operation's set-up
// starts with and what the ends that reset finish with.
inline std::vector<std::string> ResetSteps(uint8_t signal, uint8_t socket) {
  std::vector<std::string> steps;
  char text[32];
  auto push = [&](const char* latch, uint8_t value) {
    std::snprintf(text, sizeof text, "%s %02x", latch, value);
    steps.push_back(text);
  };
  signal |= 0x80;
  push("signal", signal);  // 5 V
  signal &= ~0x40;
  push("signal", signal);  // Vpp off
  push("signal", signal | 0x10);
  push("signal", signal);  // counter reset
  signal &= ~0x08;
  push("signal", signal);  // spare signal 0
  socket &= ~0x10;
  push("socket", socket);  // write mode off
  signal |= 0x01;
  push("signal", signal);  // program line high
  socket &= ~0x01;
  push("socket", socket);
  steps.push_back("ms 50");
  steps.push_back("enable off");
  steps.push_back("ms 50");
  push("data", 0x00);
  return steps;
}

// The steps of several parts, one after the other.
inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The text of the whole screen at one moment.
struct ScreenShot {
  std::vector<std::string> rows;
  const std::string& Row(int row) const { return rows.at(row - 1); }
  std::string Text(int column, int row, int length) const {
    return Row(row).substr(column - 1, length);
  }
};

inline ScreenShot TakeScreenShot(const TestPlatform& screen) {
  ScreenShot shot;
  for (int row = 1; row <= Console::kRows; ++row) shot.rows.push_back(screen.Row(row));
  return shot;
}

// A keyboard that takes a screen shot at every key read, at the first key-waiting
// test and at the first test after each read, so a test sees what the operator saw
// while an operation ran or asked.
class WatchingKeyboard : public Keyboard {
 public:
  WatchingKeyboard(ScriptedKeyboard& keys, const TestPlatform& screen)
      : keys_(keys), screen_(screen) {}
  bool KeyPressed() override {
    if (atFirstTest.rows.empty()) atFirstTest = TakeScreenShot(screen_);
    while (afterReads.size() < atReads.size()) afterReads.push_back(TakeScreenShot(screen_));
    return keys_.KeyPressed();
  }
  Key ReadKey() override {
    atReads.push_back(TakeScreenShot(screen_));
    return keys_.ReadKey();
  }
  bool QuitRequested() override { return keys_.QuitRequested(); }

  ScreenShot atFirstTest;
  std::vector<ScreenShot> atReads;
  // afterReads[i]: at the first key-waiting test after key read i.
  std::vector<ScreenShot> afterReads;

 private:
  ScriptedKeyboard& keys_;
  const TestPlatform& screen_;
};

// The text centred on the message row, as ShowMessage puts it there.
inline std::string MessageRow(std::string_view text) {
  std::string row(Console::kColumns, ' ');
  if (!text.empty()) row.replace(39 - (text.size() + 1) / 2, text.size(), text);
  return row;
}

// Size codes of the chips the rig offers.
inline uint8_t SizeCodeFor(int32_t bytes) {
  uint8_t code = 0;
  while ((int32_t{1} << code) < bytes) ++code;
  return code;
}

// A TestPlatform over the simulated programmer with a selected device type of the
// chip's size: 5 V, 1 ms pulses, 25 retries, Quick Pulse, no final pulse.
struct OperationRig {
  explicit OperationRig(std::vector<uint8_t> chip = std::vector<uint8_t>(8192, 0xFF),
                        SimSettings settings = {}) {
    auto simPort = std::make_unique<SimPort>(simClock, settings, std::move(chip));
    sim = simPort.get();
    auto recording = std::make_unique<RecordingPort>(std::move(simPort));
    trace = recording.get();
    platform = std::make_unique<TestPlatform>(nullptr, std::move(recording));
    platform->StartUpState();
    DeviceType type;
    SetDescription(type, "Test EPROM");
    type.vccVolts = 5;
    SetPulseWidth(type, 1);
    type.sizeCode = SizeCodeFor(static_cast<int32_t>(sim->Chip().size()));
    type.pulseRetries = 25;
    state().TypeLibrary[1] = type;
    state().typeCount = 1;
    SelectDeviceType(ctx(), 1);
    CalibrateAtOneMicrosecond(state(), *trace);
  }
  // Whatever a test did with a type that fits the chip, the hardware's rules held;
  // a test that breaks them on purpose says so with expectViolations.
  ~OperationRig() {
    bool fits = state().deviceIndex != 0 && state().sizeCode == sim->SizeCode();
    if (fits && !expectViolations) {
      EXPECT_EQ(sim->ViolationCount(), 0) << Violations();
    }
  }
  OperationRig(const OperationRig&) = delete;
  OperationRig& operator=(const OperationRig&) = delete;

  ProgramState& state() { return platform->state; }
  Context& ctx() { return platform->ctx; }
  ScriptedKeyboard& keys() { return platform->keyboard; }
  int beeps() const { return platform->tone.beeps; }
  std::vector<std::string> Steps() const { return LatchSteps(trace->Events()); }
  // The simulator's violations, one per line, for a failure message.
  std::string Violations() const {
    std::string all;
    for (const std::string& line : sim->Violations()) all += line + "\n";
    return all;
  }
  // Queues answers to questions: keys that the walk's key tests never see, so only a
  // question's key read takes them.
  void Answers(std::string_view text) {
    for (char c : text) {
      keys().HoldNextFor(1 << 30);
      keys().Press(static_cast<uint8_t>(c));
    }
  }
  // Buffer index p.
  uint8_t& Buffer(int32_t p) { return (*state().DataBuffer[p / kBlockSize])[p % kBlockSize]; }
  // A context whose keyboard is the watching one (the rest as ctx()).
  Context WatchedContext(WatchingKeyboard& keyboard) {
    Context& c = ctx();
    return Context{c.state, c.console, keyboard, c.clock, c.ticks,
                   c.tone, c.memory, c.files, c.port, c.signals, c.questions};
  }

  bool expectViolations = false;
  VirtualClock simClock;
  SimPort* sim = nullptr;
  RecordingPort* trace = nullptr;
  std::unique_ptr<TestPlatform> platform;
};

// The chip or buffer pattern used where the data matters: never 0xFF at every byte.
inline uint8_t PatternByte(int32_t p) { return static_cast<uint8_t>((p * 7 + 3) ^ (p >> 8)); }
