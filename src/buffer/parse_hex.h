// Reading the hexadecimal texts the operator types: two digits in the buffer editor,
// up to six in the address entry.
#pragma once

#include <cstdint>
#include <string_view>

// True for the characters 0 to 9 and the capitals A to F (callers upper-case first).
constexpr bool IsHexDigit(uint8_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F');
}

// The value of a hexadecimal text, last character lowest, wrapping at 32 bits; an empty
// text gives 0. Lower-case a to f count as their capitals, any other character as 0.
int32_t ParseHex(std::string_view text);
