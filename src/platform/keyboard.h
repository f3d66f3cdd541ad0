// The keyboard as the program sees it: PC keys, each read whole as one value.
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

// One key as the PC keyboard gives it: a character code, or an extended key (arrows,
// paging and function keys, Alt with a letter), which the PC sends as 0 and then its
// second code, taken here as one key so that code never acts as a character.
struct Key {
  uint8_t code = 0;       // the character, or the second code when extended
  bool extended = false;

  // True for the plain (not extended) key of this character code.
  constexpr bool Is(uint8_t character) const { return !extended && code == character; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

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
  // Reads one whole key, waiting for it: an extended key comes with its second code.
  virtual Key ReadKey() = 0;
  // True once the program has been asked to end (a signal, a closed terminal). From
  // then on KeyPressed is true and ReadKey returns the plain Esc, so every loop winds
  // down.
  virtual bool QuitRequested() = 0;
  // Shows the screen as drawn so far, now (a screen that has been drawn and is about to
  // sit through waits of the hardware).
  virtual void ShowScreen() {}
  // Between the bytes of a device operation: shows the screen when a frame is due, so
  // the progress is seen and a terminal that stops reading can hold an operation only
  // between bytes.
  virtual void ShowScreenIfDue() {}
};
