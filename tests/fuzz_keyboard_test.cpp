// The fuzzer's keyboard: how bytes become keys, when each key is typed on the virtual
// clock, and how a run is brought to its end once the bytes are used up.
#include "fuzz/fuzz_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The keys read until the keyboard asks to quit, as PC codes (0 before an extended key's
// second code).
std::vector<uint8_t> ReadAll(FuzzKeyboard& keyboard) {
  std::vector<uint8_t> codes;
  while (!keyboard.QuitRequested()) {
    const Key key = keyboard.ReadKey();
    if (key.extended) codes.push_back(0);
    codes.push_back(key.code);
  }
  return codes;
}

TEST(FuzzKeyboard, BytesBecomeKeysThenEscAndQByTurns) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> keys;  // before the fallback
  };
  const Case cases[] = {
      {{'a', 0x1B}, {'a', 0x1B}},
      {{0, 0, 0, 11, 0, 15}, {0, ExtendedKey::F7, 0, ExtendedKey::PgDn, 0, ExtendedKey::F7}},
      {{0, 12}, {0, 0x3B}},
      {{'x', 0}, {'x', 0, ExtendedKey::F7}},      // a lone 0 at the end
      {{0, 0xF0, 0, 0xF3, 'y'}, {'y'}},           // timing codes make no keys
  };
  for (const auto& c : cases) {
    VirtualClock clock;
    FuzzKeyboard keyboard(clock, c.bytes.data(), c.bytes.size());
    std::vector<uint8_t> expected = c.keys;
    for (int i = 0; i < FuzzKeyboard::kFallbackKeys; ++i) {
      expected.push_back(i % 2 == 0 ? KeyCode::Esc : 'Q');
    }
    expected.push_back(KeyCode::Esc);  // the read that finds the fallback used up
    EXPECT_EQ(ReadAll(keyboard), expected) << c.keys.size();
    EXPECT_TRUE(keyboard.InputUsedUp());
  }
}

TEST(FuzzKeyboard, AKeyIsTypedAGapAfterTheLastReadUnlessTimedOtherwise) {
  const std::vector<uint8_t> bytes = {'a', 'b', 0, 0xF0, 'c', 0, 0xF2, 'd'};
  VirtualClock clock;
  FuzzKeyboard keyboard(clock, bytes.data(), bytes.size());
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), Key{'a'});  // waits for the typist
  EXPECT_EQ(clock.NowMs(), FuzzKeyboard::kTypingGapMs);
  clock.DelayMs(FuzzKeyboard::kTypingGapMs - 1);
  EXPECT_FALSE(keyboard.KeyPressed());
  clock.DelayMs(1);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), Key{'b'});
  EXPECT_TRUE(keyboard.KeyPressed());  // typed at once
  EXPECT_EQ(keyboard.ReadKey(), Key{'c'});
  uint64_t before = clock.NowMs();
  EXPECT_EQ(keyboard.ReadKey(), Key{'d'});  // two pause steps of 2 s on top of the gap
  EXPECT_EQ(clock.NowMs() - before, FuzzKeyboard::kTypingGapMs + 4000);
}

TEST(FuzzKeyboard, ChecksAtEveryReadAndEndsAfterTheCap) {
  std::vector<uint8_t> bytes(FuzzKeyboard::kMaxKeys + 10, 'k');
  VirtualClock clock;
  int checks = 0;
  FuzzKeyboard keyboard(clock, bytes.data(), bytes.size(), [&] { ++checks; });
  std::vector<uint8_t> codes = ReadAll(keyboard);
  EXPECT_EQ(codes.size(), static_cast<size_t>(FuzzKeyboard::kMaxKeys) + 1);
  EXPECT_EQ(codes.back(), KeyCode::Esc);
  EXPECT_EQ(checks, FuzzKeyboard::kMaxKeys + 1);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_FALSE(keyboard.InputUsedUp());
}

TEST(FuzzKeyboard, AnExtendedKeyStaysWholeWhenQuitIsAsked) {
  const std::vector<uint8_t> bytes = {0, 5, 'z'};
  VirtualClock clock;
  FuzzKeyboard keyboard(clock, bytes.data(), bytes.size());
  EXPECT_EQ(keyboard.ReadKey(), (Key{ExtendedKey::Up, true}));  // read in one call
  keyboard.RequestQuit();
  EXPECT_EQ(keyboard.ReadKey(), Key{KeyCode::Esc});
}

}  // namespace
