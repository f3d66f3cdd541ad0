// Addresses and bytes as the program prints them: lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>

// The last width (1..8) digits of value's eight lower-case hexadecimal digits.
std::string HexString(int32_t value, int width);

// A port base as the program shows it: three digits up to fff, four above (dc00).
std::string PortBaseText(uint16_t base);
