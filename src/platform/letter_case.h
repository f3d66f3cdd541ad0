// ASCII letter case, as the program's names and keys are compared: only a to z and A to Z
// have a case; every other byte stays as it is.
#pragma once

#include <cstdint>
#include <string_view>

// The letters a to z become A to Z; every other code stays.
constexpr uint8_t UpCase(uint8_t code) {
  return (code >= 'a' && code <= 'z') ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}

// Whether a and b are equal when the ASCII letters are compared without case.
bool SameIgnoringCase(std::string_view a, std::string_view b);
