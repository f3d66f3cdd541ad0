// Key decoding from tables: the final byte of a CSI or SS3 sequence, or the number of a
// "CSI n ~" sequence, names the key. Modifier parameters (";5" for Ctrl and so on) are
// ignored; unknown sequences are dropped whole so none of their bytes acts as a key.
#include "platform/key_decoder.h"

#include <charconv>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/letter_case.h"

namespace {

// Second codes of the PC keys that the program's own key set does not name.
namespace MoreKeys {
constexpr uint8_t ShiftTab = 0x0F, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F;
constexpr uint8_t F6 = 0x40, Insert = 0x52, Delete = 0x53, F11 = 0x85, F12 = 0x86;
}  // namespace MoreKeys

struct FinalKey {
  char final;
  uint8_t secondCode;
};

// CSI <final> (xterm normal cursor mode, with or without modifier parameters) and
// SS3 <final> (xterm application cursor mode, vt220 F1-F4).
constexpr FinalKey kFinalKeys[] = {
    {'A', ExtendedKey::Up},   {'B', ExtendedKey::Down}, {'C', ExtendedKey::Right},
    {'D', ExtendedKey::Left}, {'H', ExtendedKey::Home}, {'F', ExtendedKey::End},
    {'P', MoreKeys::F1},      {'Q', MoreKeys::F2},      {'R', MoreKeys::F3},
    {'S', MoreKeys::F4},      {'Z', MoreKeys::ShiftTab},
};

struct NumberKey {
  int number;
  uint8_t secondCode;
};

// CSI <number> ~ (vt220, xterm, Linux console; 7 and 8 are rxvt's Home and End, 11-15
// rxvt's and putty's F1-F5).
constexpr NumberKey kNumberKeys[] = {
    {1, ExtendedKey::Home},  {2, MoreKeys::Insert},  {3, MoreKeys::Delete},
    {4, ExtendedKey::End},   {5, ExtendedKey::PgUp}, {6, ExtendedKey::PgDn},
    {7, ExtendedKey::Home},  {8, ExtendedKey::End},  {11, MoreKeys::F1},
    {12, MoreKeys::F2},      {13, MoreKeys::F3},     {14, MoreKeys::F4},
    {15, MoreKeys::F5},      {17, MoreKeys::F6},     {18, ExtendedKey::F7},
    {19, ExtendedKey::F8},   {20, ExtendedKey::F9},  {21, ExtendedKey::F10},
    {23, MoreKeys::F11},     {24, MoreKeys::F12},
};

// Alt with a letter: the PC's scan code of the letter, by keyboard row.
constexpr uint8_t kAltLetterCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};
// Alt with a digit: 1 to 9, then 0.
constexpr uint8_t kAltDigitOne = 0x78, kAltDigitZero = 0x81;

// The Linux console's F1-F5: CSI [ A .. CSI [ E.
constexpr uint8_t kLinuxFunctionKeys[] = {MoreKeys::F1, MoreKeys::F2, MoreKeys::F3,
                                          MoreKeys::F4, MoreKeys::F5};

// Parameter bytes kept of one sequence; a key needs only the first few.
constexpr size_t kMaxParameterBytes = 16;

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::Feed(uint8_t byte) {
  idleMs_ = 0;
  switch (state_) {
    case State::Ground: FeedGround(byte); return;
    case State::Escape: FeedEscape(byte); return;
    case State::Csi:
    case State::Ss3:
    case State::LinuxFunction: FeedSequence(byte); return;
    case State::Utf8: FeedUtf8(byte); return;
  }
}

// Settles what is held back once the terminal has been quiet long enough: a lone Esc
// is the Esc key, an unfinished sequence or character is dropped.
void KeyDecoder::Elapsed(int ms) {
  if (state_ == State::Ground || ms <= 0) return;
  idleMs_ += ms;
  if (idleMs_ < kEscTimeoutMs) return;
  if (state_ == State::Escape) keys_.push_back(KeyCode::Esc);
  state_ = State::Ground;
  idleMs_ = 0;
}

int KeyDecoder::MsUntilSettled() const {
  return state_ == State::Ground ? 0 : kEscTimeoutMs - idleMs_;
}

uint8_t KeyDecoder::TakeKey() {
  uint8_t code = keys_.front();
  keys_.pop_front();
  return code;
}

void KeyDecoder::FeedGround(uint8_t byte) {
  switch (byte) {
    case 0x1B: state_ = State::Escape; return;
    // Terminals send DEL or BS for Backspace.
    case 0x7F:
    case 0x08: keys_.push_back(KeyCode::Backspace); return;
    // Terminals that send LF for Enter, and Ctrl-J.
    case 0x0A: keys_.push_back(KeyCode::Enter); return;
    // Ctrl-Space sends NUL, which would pass for the start of an extended key.
    case 0x00: return;
    default: break;
  }
  if (byte < 0x80) {
    keys_.push_back(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    codePoint_ = byte & 0x1F;
    continuationBytes_ = 1;
    state_ = State::Utf8;
  } else if ((byte & 0xF0) == 0xE0) {
    codePoint_ = byte & 0x0F;
    continuationBytes_ = 2;
    state_ = State::Utf8;
  } else if ((byte & 0xF8) == 0xF0) {
    codePoint_ = byte & 0x07;
    continuationBytes_ = 3;
    state_ = State::Utf8;
  }
  // Any other byte of the upper half is not UTF-8 and is dropped.
}

// The byte after an Esc: '[' or 'O' starts a sequence, another Esc means the first was
// the Esc key, anything else is Alt with that key, one extended key (terminals send
// Alt+x as Esc x). A UTF-8 character's later bytes are then dropped by the ground
// state, so none of them acts as a key either.
void KeyDecoder::FeedEscape(uint8_t byte) {
  parameters_.clear();
  state_ = State::Ground;
  switch (byte) {
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::Ss3; return;
    case 0x1B:
      keys_.push_back(KeyCode::Esc);
      state_ = State::Escape;
      return;
    default: PushExtended(AltKeyCode(byte)); return;
  }
}

uint8_t KeyDecoder::AltKeyCode(uint8_t byte) {
  const uint8_t letter = UpCase(byte);
  if (letter >= 'A' && letter <= 'Z') return kAltLetterCodes[letter - 'A'];
  if (byte >= '1' && byte <= '9') return static_cast<uint8_t>(kAltDigitOne + (byte - '1'));
  if (byte == '0') return kAltDigitZero;
  return kAltOtherCode;
}

// Collects parameter bytes until the final byte of a CSI or SS3 sequence.
void KeyDecoder::FeedSequence(uint8_t byte) {
  if (state_ == State::LinuxFunction) {
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E') PushExtended(kLinuxFunctionKeys[byte - 'A']);
    return;
  }
  if (state_ == State::Csi && byte == '[' && parameters_.empty()) {
    state_ = State::LinuxFunction;
    return;
  }
  // rxvt ends Shift variants with '$', elsewhere an intermediate byte.
  const bool rxvtFinal = state_ == State::Csi && byte == '$';
  if (IsParameterByte(byte) && !rxvtFinal) {
    if (parameters_.size() < kMaxParameterBytes) parameters_ += static_cast<char>(byte);
    return;
  }
  if (!IsFinalByte(byte) && !rxvtFinal) {
    Abandon(byte);
    return;
  }
  State finished = state_;
  state_ = State::Ground;
  if (finished == State::Csi) {
    FinishCsi(byte);
  } else {
    FinishSs3(byte);
  }
}

void KeyDecoder::FinishCsi(uint8_t final) {
  // Private sequences (mouse reports, "CSI ? ...") are no keys.
  if (!parameters_.empty() && (parameters_[0] < '0' || parameters_[0] > ';')) return;
  int number = 0;
  std::from_chars(parameters_.data(), parameters_.data() + parameters_.size(), number);
  // rxvt ends Shift and Ctrl variants with $ and ^ instead of ~.
  if (final == '~' || final == '$' || final == '^') {
    for (const auto& key : kNumberKeys) {
      if (key.number == number) PushExtended(key.secondCode);
    }
    return;
  }
  FinishSs3(final);
}

void KeyDecoder::FinishSs3(uint8_t final) {
  for (const auto& key : kFinalKeys) {
    if (key.final == static_cast<char>(final)) PushExtended(key.secondCode);
  }
}

// Drops the unfinished sequence at a byte that cannot belong to it (a control byte),
// which is then decoded afresh.
void KeyDecoder::Abandon(uint8_t byte) {
  state_ = State::Ground;
  FeedGround(byte);
}

void KeyDecoder::FeedUtf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::Ground;
    FeedGround(byte);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuationBytes_ > 0) return;
  state_ = State::Ground;
  int code = UnicodeToCp437(codePoint_);
  if (code > 0) keys_.push_back(static_cast<uint8_t>(code));
}

void KeyDecoder::PushExtended(uint8_t secondCode) {
  keys_.push_back(0);
  keys_.push_back(secondCode);
}
