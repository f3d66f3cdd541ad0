// A platform for tests and fuzzers: scripted keys, a virtual clock that delays advance
// instantly, a tone that only counts, a memory size to order, and the in-memory screen
// to inspect. The whole program can run on it from its entry point.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "core/port_io.h"
#include "ports/sim_port.h"
#include "screen/screen_questions.h"
#include "core/context.h"
#include "core/program_state.h"
#include "platform/tone.h"
#include "platform/memory.h"
#include "platform/signals.h"

class VirtualClock : public Clock, public TickSource {
 public:
  void DelayMs(int ms) override { if (ms > 0) nowNs_ += static_cast<uint64_t>(ms) * 1000000; }
  uint64_t NowMs() override { return nowNs_ / 1000000; }
  uint64_t NowNs() override { return nowNs_; }
  // Completes the wait at once: the clock jumps to the deadline. The jumps are counted
  // and summed, so a test can see the top-ups that no port records.
  int64_t WaitUntilNs(uint64_t deadlineNs) override;
  // Counts the operation points it is told of.
  void NoteOperation(OperationPoint point) override;
  // 18.206482 ticks per second of virtual time. Each reading moves the clock on by a
  // millisecond, so a loop that waits on the ticks (the timer calibration) ends.
  uint32_t ReadTicks() override;
  void AdvanceUs(uint64_t us) { nowNs_ += us * 1000; }
  uint64_t NowUs() const { return nowNs_ / 1000; }

  int64_t topUps = 0;       // WaitUntilNs calls that waited
  int64_t topUpNs = 0;      // the nanoseconds they waited in all
  int operationStarts = 0;  // OperationPoint::Start
  int64_t betweenBytes = 0; // OperationPoint::BetweenBytes
  int operationEnds = 0;    // OperationPoint::End

 private:
  uint64_t nowNs_ = 0;
};

// A virtual clock that jumps once, right after the reading that follows ArmJump: it
// stands for a busy loop that took time (or was interrupted) after a wait began.
class JumpingClock : public VirtualClock {
 public:
  void ArmJump(uint64_t us) { pendingUs_ = us; }
  uint64_t NowNs() override {
    const uint64_t now = VirtualClock::NowNs();
    AdvanceUs(pendingUs_);
    pendingUs_ = 0;
    return now;
  }

 private:
  uint64_t pendingUs_ = 0;
};

// Keys typed ahead, in order. A key may be held back until KeyPressed has been asked a
// number of times, which stands for a key typed while an operation runs.
class ScriptedKeyboard : public Keyboard {
 public:
  // Queues keys given as PC codes: each char is one plain key, except that 0 and the
  // char after it are one extended key.
  void Type(std::string_view text);
  void Press(uint8_t code);
  // Queues an extended key by its second code.
  void PressExtended(uint8_t secondCode);
  // The next queued key becomes visible only after this many more KeyPressed calls.
  void HoldNextFor(int keyPressedCalls);
  void RequestQuit() { quit_ = true; }

  bool KeyPressed() override;
  Key ReadKey() override;
  bool QuitRequested() override { return quit_; }

  // Keys not read yet.
  size_t Pending() const { return keys_.size(); }
  // True when ReadKey was called with nothing left to read: the script ran out, and
  // the keyboard answered Esc and asked the program to end.
  bool Exhausted() const { return exhausted_; }
  int KeyPressedCalls() const { return keyPressedCalls_; }

 private:
  struct ScriptedKey {
    Key key;
    int holdFor;
  };
  std::deque<ScriptedKey> keys_;
  int pendingHold_ = 0;
  bool quit_ = false;
  bool exhausted_ = false;
  int keyPressedCalls_ = 0;
};

class CountingTone : public Tone {
 public:
  void StartTone(int hertz) override { lastHertz = hertz; ++beeps; }
  void StopTone() override {}
  int beeps = 0;
  int lastHertz = 0;
};

class FixedMemory : public Memory {
 public:
  int64_t AvailableBytes() override { return available; }
  int64_t available = 64 * 1024 * 1024;
};

// The process's signals as a test orders them: a quit signal set by hand, and the stop
// hold and the crash handler's action only recorded.
class TestSignals : public Signals {
 public:
  int QuitSignal() override { return quitSignal; }
  void HoldStops() override { stopsHeld = true; }
  void ReleaseStops() override { stopsHeld = false; }
  void SetEmergencyAction(EmergencyAction action) override { emergencyAction = action; }

  int quitSignal = 0;
  bool stopsHeld = false;
  EmergencyAction emergencyAction = nullptr;
};

// A file system with nothing in it, that refuses every write.
class EmptyFileSystem : public FileSystem {
 public:
  EntryKind Kind(const std::string&) override { return EntryKind::Missing; }
  std::string CurrentDirectory() override { return "/"; }
  int32_t FreeBytes() override { return freeBytes; }
  std::unique_ptr<InputFile> OpenForReading(const std::string&) override { return nullptr; }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string&) override { return nullptr; }
  bool ListDirectory(std::vector<DirectoryEntry>&) override { return false; }
  int32_t freeBytes = 1000000;
};

// A machine with no parallel port at any base.
class AbsentPort : public PortIo {
 public:
  PortResult WriteData(uint16_t, uint8_t) override { return {}; }
  PortRead ReadStatus(uint16_t) override { return {0x78, 0}; }
  PortRead ReadControl(uint16_t) override { return {0x0C, 0}; }
  PortResult WriteControl(uint16_t, uint8_t) override { return {}; }
  void WaitMs(int) override {}
  bool Available(uint16_t, std::string& reason) override {
    reason = "no such port";
    return false;
  }
  // Nothing was ever reached: nothing to write in an emergency, nothing to note.
  void EmergencyFlush() override {}
  void EmergencyWrite(uint16_t, uint16_t, uint8_t) override {}
  uint8_t EmergencyControl(uint16_t) override { return 0x0C; }
  void NoteBusyLoop(int32_t) override {}
  void NoteLoopCalibration(double) override {}
  void NoteWaitNs(int64_t) override {}
  void NoteOperation(OperationPoint) override {}
  void NoteDeviceType(int32_t, std::string_view) override {}
  void NotePulses(const PulseFigures&) override {}
  void EmergencyIdleWritten() override {}
  void FlushRecords() override {}
};

// ctx with its questions asked through questions instead.
inline Context WithQuestions(const Context& ctx, Questions& questions) {
  return Context{ctx.state, ctx.console, ctx.keyboard, ctx.clock, ctx.ticks,
                 ctx.tone,  ctx.memory,  ctx.files,    ctx.port,  ctx.signals, questions};
}

// State, screen and fakes together; ctx is ready to hand to any routine. The file
// system and the port default to the empty ones above and can be replaced.
struct TestPlatform {
  explicit TestPlatform(std::unique_ptr<FileSystem> fileSystem = nullptr,
                        std::unique_ptr<PortIo> portIo = nullptr);

  ProgramState state;
  Console console;
  ScriptedKeyboard keyboard;
  VirtualClock clock;
  CountingTone tone;
  FixedMemory memory;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<PortIo> port;
  TestSignals signals;
  ScreenQuestions questions;  // velkor's: the questions and the progress on the screen
  Context ctx;

  // Sets up the state as start-up does before the configuration is read: a 64-block
  // blank image, the name tables, the color set, port 0x378, no device; the screen
  // cleared in the set's colors.
  void StartUpState();
  // The same with an image of blocks 0..lastBlock and the screen left as it is.
  void StartUpImage(uint8_t lastBlock);
  // The simulated programmer when it is the port, else nullptr: its violations, their
  // count and list, are what a test of a whole run checks.
  SimPort* Simulator() const { return dynamic_cast<SimPort*>(port.get()); }
  int64_t SimViolationCount() const { return Simulator() ? Simulator()->ViolationCount() : 0; }
  // The simulator's violations, one per line (empty without a simulator).
  std::string SimViolations() const;
  // Row of the screen as text, characters only (1-based row).
  std::string Row(int row) const;
  // The text of columns [column, column + length) of a row.
  std::string Text(int column, int row, int length) const;
};
