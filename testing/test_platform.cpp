// Test doubles of the platform services.
#include "testing/test_platform.h"

#include "buffer/data_buffer.h"

// Moves virtual time, plays back queued keys and sets up the state a test starts from. Waits and
// tick readings share one nanosecond count, which only goes forward here; a deadline already
// reached changes neither the clock nor the top-up counts. Typed keys join a queue that KeyPressed
// polls and ReadKey empties. TestPlatform joins these fakes in one context, and a start-up method
// then fills its state.
int64_t VirtualClock::WaitUntilNs(uint64_t deadlineNs) {
  if (deadlineNs <= nowNs_) return 0;
  const auto waited = static_cast<int64_t>(deadlineNs - nowNs_);
  nowNs_ = deadlineNs;
  ++topUps;
  topUpNs += waited;
  return waited;
}

void VirtualClock::NoteOperation(OperationPoint point) {
  switch (point) {
    case OperationPoint::Start: ++operationStarts; return;
    case OperationPoint::BetweenBytes: ++betweenBytes; return;
    case OperationPoint::End: ++operationEnds; return;
  }
}

uint32_t VirtualClock::ReadTicks() {
  // A tick lasts about 54.9 ms, so a loop that does nothing but read sees the count change about
  // every 55 readings.
  nowNs_ += 1000000;
  return static_cast<uint32_t>(static_cast<double>(nowNs_) * 18.206482 / 1e9);
}

void ScriptedKeyboard::Type(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    // A 0 that ends the text has no second code and is queued as a plain key.
    if (code == 0 && i + 1 < text.size()) {
      PressExtended(static_cast<uint8_t>(text[++i]));
    } else {
      Press(code);
    }
  }
}

void ScriptedKeyboard::Press(uint8_t code) {
  // The key takes the pending hold, which is then cleared so that the next key is not held too.
  keys_.push_back({{code}, pendingHold_});
  pendingHold_ = 0;
}

void ScriptedKeyboard::PressExtended(uint8_t secondCode) {
  keys_.push_back({{secondCode, true}, pendingHold_});
  pendingHold_ = 0;
}

void ScriptedKeyboard::HoldNextFor(int keyPressedCalls) { pendingHold_ = keyPressedCalls; }

bool ScriptedKeyboard::KeyPressed() {
  ++keyPressedCalls_;
  if (quit_) return true;
  if (keys_.empty()) return false;
  // With a hold of 2, two calls answer false and the third true. Only the front key counts down,
  // and ReadKey ignores the hold.
  if (keys_.front().holdFor > 0) {
    --keys_.front().holdFor;
    return false;
  }
  return true;
}

Key ScriptedKeyboard::ReadKey() {
  if (quit_) return {KeyCode::Esc};
  if (keys_.empty()) {
    exhausted_ = true;
    // From here on KeyPressed answers true and ReadKey Esc, so a loop waiting for a key cannot
    // hang.
    quit_ = true;
    return {KeyCode::Esc};
  }
  Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

TestPlatform::TestPlatform(std::unique_ptr<FileSystem> fileSystem, std::unique_ptr<PortIo> portIo)
    : files(fileSystem ? std::move(fileSystem) : std::make_unique<EmptyFileSystem>()),
      port(portIo ? std::move(portIo) : std::make_unique<AbsentPort>()),
      ctx{state, console, keyboard, clock, clock, tone, memory, *files, *port, signals, questions} {}

void TestPlatform::StartUpState() {
  // Comes first because it sets the colors the screen is cleared in.
  StartUpImage(63);
  console.ClearScreen();
}

void TestPlatform::StartUpImage(uint8_t lastBlock) {
  state.lastBlock = lastBlock;
  AllocateBuffer(state);
  FillBuffer(state);
  state.ColorScheme = {15, 15, 9, 7, 11, 14};
  state.portBase = 0x378;
  state.deviceIndex = 0;
  state.deviceBytes = 1;
  state.startAddress = 0;
  state.endAddress = 0;
  console.SetForeground(15);
  console.SetBackground(9);
}

std::string TestPlatform::SimViolations() const {
  std::string all;
  if (!Simulator()) return all;
  for (const std::string& line : Simulator()->Violations()) all += line + "\n";
  return all;
}

std::string TestPlatform::Row(int row) const { return Text(1, row, Console::kColumns); }

std::string TestPlatform::Text(int column, int row, int length) const {
  std::string text;
  // Columns count from 1; text running past the last column is cut short, not padded.
  for (int c = column; c < column + length && c <= Console::kColumns; ++c) {
    text += static_cast<char>(console.At(c, row).character);
  }
  return text;
}
