#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/recording_terminal.h"
#include "platform/test_platform.h"

namespace {

// Terminal bytes that arrive at given moments of the virtual clock. Waiting moves the
// clock on to the next arrival or to the end of the wait.
class TimedInput : public KeyInput {
 public:
  explicit TimedInput(VirtualClock& clock) : clock_(clock) {}
  void Arrive(uint64_t atMs, std::string bytes) { arrivals_.push_back({atMs, std::move(bytes)}); }
  void CloseAt(uint64_t atMs) { closeAtMs_ = atMs; }

  int ReadAvailable(uint8_t* into, int size) override {
    ++reads;
    if (clock_.NowMs() >= closeAtMs_) return -1;
    int count = 0;
    while (!arrivals_.empty() && arrivals_.front().atMs <= clock_.NowMs() && count < size) {
      std::string& bytes = arrivals_.front().bytes;
      into[count++] = static_cast<uint8_t>(bytes.front());
      bytes.erase(0, 1);
      if (bytes.empty()) arrivals_.pop_front();
    }
    return count;
  }
  void Wait(int timeoutMs) override {
    ++waits;
    uint64_t until = clock_.NowMs() + static_cast<uint64_t>(timeoutMs);
    if (!arrivals_.empty() && arrivals_.front().atMs < until) until = arrivals_.front().atMs;
    if (until > clock_.NowMs()) clock_.AdvanceUs((until - clock_.NowMs()) * 1000);
  }

  int reads = 0;
  int waits = 0;

 private:
  struct Arrival {
    uint64_t atMs;
    std::string bytes;
  };
  VirtualClock& clock_;
  std::deque<Arrival> arrivals_;
  uint64_t closeAtMs_ = UINT64_MAX;
};

struct KeyboardRig {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer{console, terminal};
  VirtualClock clock;
  TimedInput input{clock};
  volatile std::sig_atomic_t quitFlag = 0;
  TerminalKeyboard keyboard{input, renderer, clock, quitFlag};
};

TEST(TerminalKeyboard, WaitingKeysAreTakenOnePerRead) {
  KeyboardRig rig;
  rig.input.Arrive(0, "\x1b[Aq\xc3\xa9");
  EXPECT_EQ(rig.keyboard.ReadKey(), 0);
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), ExtendedKey::Up);
  EXPECT_EQ(rig.keyboard.ReadKey(), 'q');
  EXPECT_EQ(rig.keyboard.ReadKey(), 0x82);
  EXPECT_EQ(rig.input.waits, 1);
}

TEST(TerminalKeyboard, LoneEscArrivesAfterItsTimeout) {
  KeyboardRig rig;
  rig.input.Arrive(100, "\x1b");
  EXPECT_EQ(rig.keyboard.ReadKey(), KeyCode::Esc);
  EXPECT_GE(rig.clock.NowMs(), 100u + KeyDecoder::kEscTimeoutMs);
  EXPECT_LT(rig.clock.NowMs(), 100u + KeyDecoder::kEscTimeoutMs + 5);
}

TEST(TerminalKeyboard, ReadKeyShowsTheScreenBeforeWaiting) {
  KeyboardRig rig;
  rig.console.Write("Press a key");
  rig.input.Arrive(500, "x");
  EXPECT_EQ(rig.keyboard.ReadKey(), 'x');
  EXPECT_EQ(rig.terminal.Row(0).substr(0, 11), "Press a key");
}

// An operation asks at every byte; each byte here takes 1 microsecond.
TEST(TerminalKeyboard, KeyTypedDuringAnOperationIsSeenWithinMilliseconds) {
  KeyboardRig rig;
  rig.input.Arrive(20, "\x1b");
  rig.input.Arrive(21, "[B");
  int calls = 0;
  while (!rig.keyboard.KeyPressed() && calls < 1000000) {
    rig.clock.AdvanceUs(1);
    ++calls;
  }
  // The Esc seen alone at 20 ms waits for the rest of its sequence.
  EXPECT_GE(rig.clock.NowMs(), 21u);
  EXPECT_LE(rig.clock.NowMs(), 23u);
  EXPECT_EQ(rig.keyboard.ReadKey(), 0);
  EXPECT_EQ(rig.keyboard.ReadKey(), ExtendedKey::Down);
  // About one look at the terminal per millisecond, not one per call.
  EXPECT_LE(rig.input.reads, 30);
}

TEST(TerminalKeyboard, KeyPressedShowsProgressAtAboutThirtyFramesASecond) {
  KeyboardRig rig;
  for (int byte = 0; byte < 100000; ++byte) {  // 1 s of work, 10 us a byte
    rig.console.MoveCursor(1, 1);
    rig.console.WriteNumber(byte);
    EXPECT_FALSE(rig.keyboard.KeyPressed());
    rig.clock.AdvanceUs(10);
  }
  EXPECT_GE(rig.terminal.flushes, 28);
  EXPECT_LE(rig.terminal.flushes, 32);
}

TEST(TerminalKeyboard, QuitSignalWindsEverythingDown) {
  KeyboardRig rig;
  EXPECT_FALSE(rig.keyboard.QuitRequested());
  rig.quitFlag = SIGTERM;
  EXPECT_TRUE(rig.keyboard.QuitRequested());
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), KeyCode::Esc);
  EXPECT_EQ(rig.keyboard.ReadKey(), KeyCode::Esc);
  EXPECT_EQ(rig.input.waits, 0);
}

TEST(TerminalKeyboard, ClosedTerminalWindsEverythingDown) {
  KeyboardRig rig;
  rig.input.CloseAt(300);
  EXPECT_EQ(rig.keyboard.ReadKey(), KeyCode::Esc);
  EXPECT_TRUE(rig.keyboard.QuitRequested());
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), KeyCode::Esc);
}

}  // namespace
