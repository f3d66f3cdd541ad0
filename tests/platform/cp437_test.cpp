// The CP437 table: every glyph, the round trip of typed characters, and the UTF-8
// encoding of the output.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, GlyphsOfTheWholeTable) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  // Codes below 0x20 are pictures here, not control characters: 0x0D is a note, not a carriage
  // return. 0x00 shows as a space, and 0xFF as a no-break space.
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x0D, U'\u266A'}, {0x10, U'\u25BA'}, {0x16, U'\u25AC'}, {0x1A, U'\u2192'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
      {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'},
      {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xC4, U'\u2500'}, {0xC8, U'\u255A'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'},
      {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << std::hex << int{c.code};
  }
}

TEST(Cp437, PrintableAsciiIsItself) {
  // Stops before 0x7F, whose glyph is U+2302 and not the ASCII DEL.
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char32_t>(code));
  }
}

// Every glyph of the upper half is distinct, so each one typed comes back as its code.
TEST(Cp437, UpperHalfRoundTrips) {
  // The counter is an int because a uint8_t could never pass 0xFF to end the loop.
  for (int code = 0x80; code <= 0xFF; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code)
        << std::hex << code;
  }
}

TEST(Cp437, TypedCharacters) {
  struct Case {
    char32_t typed;
    int code;
  };
  // The lower picture glyphs are not accepted back: U+263A is the glyph of 0x01 yet gives -1,
  // while a typed carriage return stays 0x0D. U+0100 would become 0x00 if it were merely cut to a
  // byte.
  const Case cases[] = {
      {U'A', 0x41},       {U'\r', 0x0D},      {U'\u00E9', 0x82},  {U'\u00FC', 0x81},
      {U'\u00A3', 0x9C},  {U'\u00C7', 0x80},  {U'\u2554', 0xC9},  {U'\u20AC', -1},
      {U'\u263A', -1},    {U'\u0100', -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnicodeToCp437(c.typed), c.code) << static_cast<uint32_t>(c.typed);
  }
}

TEST(Cp437, Utf8Encoding) {
  struct Case {
    char32_t character;
    const char* utf8;
  };
  // One case for each length from one to four bytes. For U+00E9, 0xC0 | 3 gives C3 and 0x80 | 0x29
  // gives A9.
  const Case cases[] = {
      {U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u2554', "\xE2\x95\x94"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
