// The terminal keyboard over timed key input and a recording terminal: keys one per read,
// Esc timing, keys typed during operations, small terminals, a quit signal and a closed
// terminal.
#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/recording_terminal.h"
#include "testing/test_platform.h"
#include "platform/timed_key_input.h"

namespace {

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
  EXPECT_EQ(rig.keyboard.ReadKey(), (Key{ExtendedKey::Up, true}));
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'q'});
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{0x82});
  EXPECT_EQ(rig.input.waits, 1);
}

TEST(TerminalKeyboard, LoneEscArrivesAfterItsTimeout) {
  KeyboardRig rig;
  rig.input.Arrive(100, "\x1b");
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
  EXPECT_GE(rig.clock.NowMs(), 100u + KeyDecoder::kEscTimeoutMs);
  EXPECT_LT(rig.clock.NowMs(), 100u + KeyDecoder::kEscTimeoutMs + 5);
}

TEST(TerminalKeyboard, ReadKeyShowsTheScreenBeforeWaiting) {
  KeyboardRig rig;
  rig.console.Write("Press a key");
  rig.input.Arrive(500, "x");
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'x'});
  EXPECT_EQ(rig.terminal.Row(0).substr(0, 11), "Press a key");
}

// An operation asks at every byte; each byte here takes 1 microsecond.
TEST(TerminalKeyboard, KeyTypedDuringAnOperationIsSeenWithinMilliseconds) {
  KeyboardRig rig;
  rig.input.Arrive(20, "\x1b");
  rig.input.Arrive(21, "[B");
  int calls = 0;
  while (!rig.keyboard.KeyPressedBetweenBytes() && calls < 1000000) {
    rig.clock.AdvanceUs(1);
    ++calls;
  }
  // The Esc seen alone at 20 ms is decided there: the rest of its sequence follows.
  EXPECT_GE(rig.clock.NowMs(), 21u);
  EXPECT_LE(rig.clock.NowMs(), 23u);
  EXPECT_LE(calls, 21000 + 1000);
  EXPECT_EQ(rig.keyboard.ReadKey(), (Key{ExtendedKey::Down, true}));
  // About one look at the terminal per millisecond, not one per call.
  EXPECT_LE(rig.input.reads, 30);
}

// Bytes of 99 ms (a long pulse width): a key is seen at the first test after it came.
TEST(TerminalKeyboard, KeyTypedDuringSlowBytesIsSeenAtTheNextByte) {
  KeyboardRig rig;
  rig.input.Arrive(150, "x");
  int calls = 1;
  while (!rig.keyboard.KeyPressedBetweenBytes() && calls < 100) {
    rig.clock.AdvanceUs(99000);
    ++calls;
  }
  EXPECT_EQ(calls, 3);  // at 0, 99 and 198 ms
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'x'});
}

// Between bytes a lone Esc is decided at once: it waits for what may follow, at most
// the Esc time, instead of leaving it to later bytes.
TEST(TerminalKeyboard, BetweenBytesALoneEscIsDecidedThere) {
  struct Case {
    const char* name;
    const char* later;  // arrives 10 ms after the Esc, or nothing
    std::vector<Key> keys;
    uint64_t decidedAtMs;
  };
  const Case cases[] = {
      {"nothing follows: Esc", nullptr, {Key{KeyCode::Esc}}, 5 + KeyDecoder::kEscTimeoutMs},
      {"a letter: Alt key", "x", {Key{0x2D, true}}, 15},
      {"another Esc: Esc", "\x1b", {Key{KeyCode::Esc}}, 15},
      {"a sequence: not yet a key", "[", {}, 15},
  };
  for (const Case& c : cases) {
    KeyboardRig rig;
    rig.input.Arrive(5, "\x1b");
    if (c.later) rig.input.Arrive(15, c.later);
    rig.clock.AdvanceUs(5000);
    EXPECT_EQ(rig.keyboard.KeyPressedBetweenBytes(), !c.keys.empty()) << c.name;
    EXPECT_EQ(rig.clock.NowMs(), c.decidedAtMs) << c.name;
    std::vector<Key> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) keys.push_back(rig.keyboard.ReadKey());
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// The idle loop tests once per idle call of the programmer (100 ms): each test looks.
TEST(TerminalKeyboard, KeyPressedLooksAtTheTerminalEveryTime) {
  KeyboardRig rig;
  rig.input.Arrive(50, "h");
  EXPECT_FALSE(rig.keyboard.KeyPressed());
  rig.clock.AdvanceUs(100000);
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'h'});
  EXPECT_EQ(rig.input.reads, 2);
}

// Keys typed while the terminal cannot show the screen act on nothing: they are read
// and dropped. Only the stop test still takes Esc.
TEST(TerminalKeyboard, KeysTypedOnATooSmallTerminalAreDropped) {
  KeyboardRig rig;
  rig.console.Write("Menu");
  rig.terminal.SetSize({70, 20});
  rig.input.Arrive(0, "py");
  EXPECT_FALSE(rig.keyboard.KeyPressed());
  rig.terminal.SetSize({80, 25});
  rig.input.Arrive(10, "h");
  rig.clock.AdvanceUs(10000);
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  // The screen is back before the key acts.
  EXPECT_EQ(rig.terminal.Row(0).substr(0, 4), "Menu");
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'h'});

  rig.terminal.SetSize({70, 20});
  rig.input.Arrive(20, "q\x1b\x1b");
  rig.clock.AdvanceUs(10000);
  EXPECT_TRUE(rig.keyboard.KeyPressedBetweenBytes());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'q'});  // read and ignored by the stop test
  EXPECT_TRUE(rig.keyboard.KeyPressedBetweenBytes());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
}

TEST(TerminalKeyboard, ReadKeyDropsKeysUntilTheScreenCanBeSeen) {
  KeyboardRig rig;
  rig.terminal.SetSize({70, 20});
  rig.input.Arrive(0, "y");
  rig.input.Arrive(600, "n");
  rig.input.afterWait = [&rig] {
    if (rig.clock.NowMs() >= 300) rig.terminal.SetSize({80, 25});
  };
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{'n'});
  EXPECT_EQ(rig.clock.NowMs(), 600u);
}

// An extended key seen on a large terminal is handed over whole, whatever the size
// by the time it is read.
TEST(TerminalKeyboard, AnExtendedKeySeenIsHandedOverWhateverTheSize) {
  KeyboardRig rig;
  rig.input.Arrive(0, "\x1b[A");
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  rig.terminal.SetSize({70, 20});
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), (Key{ExtendedKey::Up, true}));
}

TEST(TerminalKeyboard, ShowScreenPresentsAtOnce) {
  KeyboardRig rig;
  rig.console.Write("Drawn");
  rig.keyboard.ShowScreen();
  EXPECT_EQ(rig.terminal.Row(0).substr(0, 5), "Drawn");
}

// The stop test after a worked byte, and the progress at every address.
TEST(TerminalKeyboard, BetweenBytesShowsProgressAtAboutThirtyFramesASecond) {
  for (bool stopTest : {true, false}) {
    KeyboardRig rig;
    for (int byte = 0; byte < 100000; ++byte) {  // 1 s of work, 10 us a byte
      rig.console.MoveCursor(1, 1);
      rig.console.WriteNumber(byte);
      if (stopTest) {
        EXPECT_FALSE(rig.keyboard.KeyPressedBetweenBytes());
      } else {
        rig.keyboard.ShowScreenIfDue();
      }
      rig.clock.AdvanceUs(10);
    }
    EXPECT_GE(rig.terminal.flushes, 28) << stopTest;
    EXPECT_LE(rig.terminal.flushes, 32) << stopTest;
  }
}

TEST(TerminalKeyboard, QuitSignalWindsEverythingDown) {
  KeyboardRig rig;
  EXPECT_FALSE(rig.keyboard.QuitRequested());
  rig.quitFlag = SIGTERM;
  EXPECT_TRUE(rig.keyboard.QuitRequested());
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
  EXPECT_EQ(rig.input.waits, 0);
}

TEST(TerminalKeyboard, ClosedTerminalWindsEverythingDown) {
  KeyboardRig rig;
  rig.input.CloseAt(300);
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
  EXPECT_TRUE(rig.keyboard.QuitRequested());
  EXPECT_TRUE(rig.keyboard.KeyPressed());
  EXPECT_EQ(rig.keyboard.ReadKey(), Key{KeyCode::Esc});
}

// The program's waits as the clock spends them with the keyboard as its watcher: the
// watcher, then a sleep of what it left.
void DelayWatched(KeyboardRig& rig, int ms) {
  const uint64_t deadlineNs = rig.clock.NowNs() + static_cast<uint64_t>(ms) * 1000000;
  rig.keyboard.WatchUntilNs(deadlineNs);
  EXPECT_LE(rig.clock.NowNs(), deadlineNs) << "the watch outlasted its wait";
  rig.clock.AdvanceUs((deadlineNs - rig.clock.NowNs()) / 1000);
}

// Bytes typed during the waits of one idle call of 300 ms, all read by the key test at
// its end: watched, each keeps its arrival time; unwatched, all seem to come at 300 ms.
TEST(TerminalKeyboard, BytesArrivingDuringAWaitKeepTheirArrivalTimes) {
  struct Arrival {
    uint64_t atMs;
    const char* bytes;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    bool watched;
    std::vector<Key> keys;
  };
  const Key altF{0x21, true};
  const Case cases[] = {
      {"Esc 150 ms before F is Esc and F", {{20, "\x1b"}, {170, "F"}}, true,
       {Key{KeyCode::Esc}, Key{'F'}}},
      {"read together they are Alt+F", {{20, "\x1b"}, {170, "F"}}, false, {altF}},
      {"Esc and F within the Esc time are Alt+F", {{20, "\x1b"}, {40, "F"}}, true, {altF}},
      {"a sequence in pieces is one key", {{20, "\x1b["}, {30, "A"}}, true,
       {Key{ExtendedKey::Up, true}}},
      {"F, letters, Esc, F", {{10, "F"}, {20, "AB"}, {30, "\x1b"}, {230, "F"}}, true,
       {Key{'F'}, Key{'A'}, Key{'B'}, Key{KeyCode::Esc}, Key{'F'}}},
  };
  for (const Case& c : cases) {
    KeyboardRig rig;
    for (const Arrival& arrival : c.arrivals) rig.input.Arrive(arrival.atMs, arrival.bytes);
    if (c.watched) {
      DelayWatched(rig, 100);
      DelayWatched(rig, 150);
      DelayWatched(rig, 50);
    } else {
      rig.clock.AdvanceUs(300000);
    }
    EXPECT_EQ(rig.keyboard.ArrivedBytes() > 0, c.watched) << c.name;
    ASSERT_TRUE(rig.keyboard.KeyPressed()) << c.name;
    std::vector<Key> keys;
    while (keys.size() < c.keys.size() && rig.keyboard.KeyPressed()) {
      keys.push_back(rig.keyboard.ReadKey());
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// A wait reads only what it may: nothing while a programming pulse is on, nothing once a
// quit is asked for; otherwise it wakes for each arrival.
TEST(TerminalKeyboard, AWaitReadsNothingInAPulseOrAfterAQuit) {
  struct Case {
    const char* name;
    bool pulseOn;
    std::sig_atomic_t quit;
    int arrived;
  };
  const Case cases[] = {
      {"no pulse", false, 0, 2},
      {"a pulse on", true, 0, 0},
      {"a quit to act on", false, SIGTERM, 0},
  };
  for (const Case& c : cases) {
    KeyboardRig rig;
    bool pulseOn = c.pulseOn;
    rig.keyboard.WatchPulse(pulseOn);
    rig.quitFlag = c.quit;
    rig.input.Arrive(10, "a");
    rig.input.Arrive(30, "b");
    const int readsBefore = rig.input.reads;
    DelayWatched(rig, 50);
    EXPECT_EQ(rig.keyboard.ArrivedBytes(), c.arrived) << c.name;
    EXPECT_EQ(rig.input.reads - readsBefore, c.arrived == 0 ? 0 : c.arrived + 1) << c.name;
    EXPECT_EQ(rig.clock.NowMs(), 50u) << c.name;
  }
}

// Arrivals beyond what a wait can keep stay in the terminal until the next key test.
TEST(TerminalKeyboard, AFullArrivalStoreLeavesTheRestInTheTerminal) {
  KeyboardRig rig;
  const std::string many(TerminalKeyboard::kArrivalCapacity + 10, 'x');
  rig.input.Arrive(5, many);
  DelayWatched(rig, 50);
  EXPECT_EQ(rig.keyboard.ArrivedBytes(), TerminalKeyboard::kArrivalCapacity);
  int keys = 0;
  while (rig.keyboard.KeyPressed() && rig.keyboard.ReadKey() == Key{'x'}) ++keys;
  EXPECT_EQ(keys, static_cast<int>(many.size()));
}

}  // namespace
