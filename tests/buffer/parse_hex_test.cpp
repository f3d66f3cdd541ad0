// The hexadecimal text reader.
#include "buffer/parse_hex.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* text;
  int32_t expected;
};

TEST(ParseHex, ValueOfTheDigitsLastLowest) {
  const ParseCase cases[] = {
      {"", 0},
      {"0", 0},
      {"4A", 0x4A},
      {"FF", 0xFF},
      {"09", 9},
      {"1000", 0x1000},
      {"FFFF", 0xFFFF},
      {"1A2B3C", 0x1A2B3C},
      {"FFFFFF", 0xFFFFFF},
      {"7FFFFFFF", 0x7FFFFFFF},
      {"80000000", INT32_MIN},      // wraps into the sign
      {"FFFFFFFF", -1},
      {"123456789", 0x23456789},    // a ninth digit weighs 16^8, which wraps to 0
      {"ff", 0xFF},                 // lower case reads as the capitals
      {"1G", 0x10},                 // any other character counts as 0
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParseHex(c.text), c.expected) << c.text;
}

TEST(IsHexDigit, DigitsAndCapitalsOnly) {
  for (int code = 0; code < 256; ++code) {
    bool expected = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F');
    EXPECT_EQ(IsHexDigit(static_cast<uint8_t>(code)), expected) << code;
  }
}

}  // namespace
