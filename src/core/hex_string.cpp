/*
 * Builds all eight digits, lowest first, then keeps the last ones, with the width clamped to 1..8.
 */
#include "core/hex_string.h"

std::string HexString(int32_t value, int width) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Unsigned, so the shifts bring in zeros; -1 gives ffffffff.
  uint32_t pattern = static_cast<uint32_t>(value);
  std::string digits(8, '0');
  for (int i = 7; i >= 0; --i) {
    digits[i] = kDigits[pattern & 0x0F];
    pattern >>= 4;
  }
  if (width < 1) width = 1;
  if (width > 8) width = 8;
  return digits.substr(8 - width);
}

std::string PortBaseText(uint16_t base) { return HexString(base, base > 0xFFF ? 4 : 3); }
