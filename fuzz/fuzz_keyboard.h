// FuzzKeyboard: keys from a fuzzer's bytes, typed on a virtual clock, with a check run
// each time the program reads a key.
//
// The bytes become keys one by one: a byte other than 0 is that plain key; 0 and the
// byte after it make an extended key from kFuzzExtendedKeys (second byte below 0xF0),
// or change when the next key is typed: 0xF0 types it at once, 0xF1 and up wait
// (second byte - 0xF0) * 2 seconds longer. A key is typed kTypingGapMs after the
// previous one was read, unless changed so: KeyPressed is false until the virtual
// clock reaches that time, and ReadKey moves the clock on to it, as if the program had
// waited for the typist. So a key meant for the main menu is not used up by the stop
// test of a short operation, and a key typed at once stops an operation.
//
// When the bytes run out the keyboard answers Esc and Q by turns, which leaves every
// screen and then the main menu; after kFallbackKeys of those, or kMaxKeys keys in
// all, it asks the program to end, so every run ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/keyboard.h"
#include "testing/test_platform.h"

// The extended keys the second byte picks from (by its value modulo their number):
// the ones the program acts on, and three it must ignore (F1, Insert, Delete).
constexpr std::array<uint8_t, 15> kFuzzExtendedKeys = {
    ExtendedKey::F7,   ExtendedKey::F8,    ExtendedKey::F9,   ExtendedKey::F10,
    ExtendedKey::Home, ExtendedKey::Up,    ExtendedKey::PgUp, ExtendedKey::Left,
    ExtendedKey::Right, ExtendedKey::End,  ExtendedKey::Down, ExtendedKey::PgDn,
    0x3B, 0x52, 0x53,
};

class FuzzKeyboard : public Keyboard {
 public:
  static constexpr uint64_t kTypingGapMs = 1000;
  static constexpr int kFallbackKeys = 40;
  static constexpr int kMaxKeys = 600;

  // onKey runs at every ReadKey, before the key is handed over.
  FuzzKeyboard(VirtualClock& clock, const uint8_t* data, size_t size,
               std::function<void()> onKey = {});

  bool KeyPressed() override;
  Key ReadKey() override;
  bool QuitRequested() override { return quit_; }

  // From now on every loop is told to wind down.
  void RequestQuit() { quit_ = true; }
  int KeysRead() const { return keysRead_; }
  bool InputUsedUp() const { return at_ >= size_; }

 private:
  // Makes the next key ready (with the time it is typed), from the bytes or the
  // fallback; asks to quit when there is none.
  void Prepare();

  VirtualClock& clock_;
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::function<void()> onKey_;

  bool ready_ = false;
  Key key_;
  uint64_t dueMs_ = 0;
  uint64_t gapMs_ = kTypingGapMs;
  uint64_t lastReadMs_ = 0;
  int keysRead_ = 0;
  int fallbackKeys_ = 0;
  bool quit_ = false;
};
