// File names as the screen shows them: UTF-8 decoded, then code page 437.
#include "platform/screen_name.h"

#include <cstdint>

#include "platform/cp437.h"

namespace {

// The code page 437 byte of a code point, '?' when it has none (control characters
// included, which the screen would show as symbols).
char Cp437(char32_t point) {
  if (point < 0x20 || point == 0x7F) return '?';
  int code = UnicodeToCp437(point);
  return code < 0 ? '?' : static_cast<char>(code);
}

// The length of the UTF-8 sequence a byte starts; 0 for a byte that starts none.
int Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Decodes one UTF-8 character at text[at], moving at past it; nothing for bytes that
// do not form one (at then moves one byte on).
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& point) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  int length = Utf8Length(lead);
  if (length == 0 || at + length > text.size()) {
    ++at;
    return false;
  }
  point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return true;
}

}  // namespace

std::string ScreenName(std::string_view name) {
  std::string shown;
  size_t at = 0;
  while (at < name.size()) {
    char32_t point = 0;
    shown += DecodeUtf8(name, at, point) ? Cp437(point) : '?';
  }
  return shown;
}
