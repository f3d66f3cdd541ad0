// Turns the bytes a terminal sends for keys into PC key codes: plain characters (UTF-8
// mapped to code page 437), control keys, and the escape sequences of xterm, vt220,
// rxvt and the Linux console for cursor, editing and function keys, and Alt with a key
// (Esc and the key), which come out as 0 followed by the PC's second code. Time is an
// input (Elapsed), so telling a lone Esc from the start of a sequence is deterministic.
// No I/O here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class KeyDecoder {
 public:
  // An Esc followed by nothing for this long is the Esc key itself.
  static constexpr int kEscTimeoutMs = 50;
  // The second code of an Alt combination the PC keyboard has no scan code for here
  // (Alt with punctuation, a control key or a character beyond ASCII): no screen acts
  // on it.
  static constexpr uint8_t kAltOtherCode = 0x01;

  // Takes the next byte from the terminal.
  void Feed(uint8_t byte);
  // Tells the decoder that this many milliseconds passed without a byte.
  void Elapsed(int ms);

  // True while bytes of an unfinished sequence are held back.
  bool Pending() const { return state_ != State::Ground; }
  // True while the bytes so far end in an Esc that may still be the start of an Alt
  // key or a sequence.
  bool EscPending() const { return state_ == State::Escape; }
  // Milliseconds until the held-back bytes are settled (0 when nothing is pending).
  int MsUntilSettled() const;

  bool HasKey() const { return !keys_.empty(); }
  // Takes the next key code (0 then the second code for an extended key).
  uint8_t TakeKey();
  // Drops every key decoded so far (what is held back stays).
  void DropKeys() { keys_.clear(); }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };

  void FeedGround(uint8_t byte);
  void FeedEscape(uint8_t byte);
  void FeedSequence(uint8_t byte);
  void FeedUtf8(uint8_t byte);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void Abandon(uint8_t byte);
  void PushExtended(uint8_t secondCode);
  static uint8_t AltKeyCode(uint8_t byte);

  State state_ = State::Ground;
  int idleMs_ = 0;
  // The parameter bytes of the sequence being collected.
  std::string parameters_;
  // The UTF-8 character being collected.
  char32_t codePoint_ = 0;
  int continuationBytes_ = 0;
  std::deque<uint8_t> keys_;
};
