// The hexadecimal text reader shared by the buffer editor and the address entry.
#include "buffer/parse_hex.h"

namespace {

uint32_t DigitValue(char character) {
  if (character >= '0' && character <= '9') return static_cast<uint32_t>(character - '0');
  if (character >= 'A' && character <= 'F') return static_cast<uint32_t>(character - 'A' + 10);
  if (character >= 'a' && character <= 'f') return static_cast<uint32_t>(character - 'a' + 10);
  return 0;
}

}  // namespace

int32_t ParseHex(std::string_view text) {
  // Unsigned arithmetic, so that the wrap at 32 bits is defined; the weight of the
  // ninth digit from the end and beyond is 16^8 mod 2^32 = 0.
  uint32_t value = 0;
  uint32_t weight = 1;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    value += DigitValue(*it) * weight;
    weight <<= 4;
  }
  return static_cast<int32_t>(value);
}
