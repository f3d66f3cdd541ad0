// The keyboard as the program sees it: PC key codes, one at a time.
#pragma once

#include <cstdint>

// Second codes of the extended keys (they arrive as 0, then this code).
namespace ExtendedKey {
constexpr uint8_t F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51;
}  // namespace ExtendedKey

namespace KeyCode {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
}  // namespace KeyCode

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is waiting; takes nothing away. Looks at the terminal at every
  // call: for the main menu's idle loop and other waits for a key.
  virtual bool KeyPressed() = 0;
  // The key-waiting test of a device operation, made after every worked byte: cheap
  // enough for every byte, and still sees a key within a millisecond of walking. An
  // Esc that may yet be the start of an Alt key or a sequence is decided here, waiting
  // at most the rest of its Esc time, so the key waiting now is the one read now.
  virtual bool KeyPressedBetweenBytes() { return KeyPressed(); }
  // Reads one key code, waiting for it: a character code, or 0 followed on the next
  // call by the second code of an extended key.
  virtual uint8_t ReadKey() = 0;
  // True once the program has been asked to end (a signal, a closed terminal). From
  // then on KeyPressed is true and ReadKey returns Esc, so every loop winds down.
  virtual bool QuitRequested() = 0;
  // Shows the screen as drawn so far, now (a screen that has been drawn and is about to
  // sit through waits of the hardware).
  virtual void ShowScreen() {}
};

// The letters a to z become A to Z; every other code stays.
constexpr uint8_t UpCase(uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}
