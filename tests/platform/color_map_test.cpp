// PC colors onto terminal colors and the styles of each color depth: tables of cases.
#include "platform/color_map.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorMap, PcColorsOntoAnsi) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey.
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToAnsiColor(pc), ansi[pc]) << pc;
}

TEST(ColorMap, StylesByDepth) {
  struct Case {
    uint8_t attribute;
    ColorDepth depth;
    TerminalStyle style;
  };
  using D = ColorDepth;
  const Case cases[] = {
      // White on blue, the color set's normal text.
      {0x1F, D::Sixteen, {15, 4, false, false}},
      {0x1F, D::Eight, {7, 4, true, false}},
      {0x1F, D::Monochrome, {-1, -1, true, false}},
      // Yellow frames and light cyan titles on blue.
      {0x1E, D::Sixteen, {11, 4, false, false}},
      {0x1E, D::Eight, {3, 4, true, false}},
      {0x1B, D::Sixteen, {14, 4, false, false}},
      // White on light grey: the color set's highlight.
      {0x7F, D::Sixteen, {15, 7, false, false}},
      {0x7F, D::Monochrome, {-1, -1, false, true}},
      // The monochrome set: light grey on black, black on light grey.
      {0x07, D::Sixteen, {7, 0, false, false}},
      {0x07, D::Eight, {7, 0, false, false}},
      {0x07, D::Monochrome, {-1, -1, false, false}},
      {0x70, D::Eight, {0, 7, false, false}},
      {0x70, D::Monochrome, {-1, -1, false, true}},
      // Black on cyan is highlighted; yellow on blue is not.
      {0x30, D::Monochrome, {-1, -1, false, true}},
      {0x1E, D::Monochrome, {-1, -1, true, false}},
      // Red on brown: both swap.
      {0x64, D::Sixteen, {1, 3, false, false}},
      // The blink bit is ignored.
      {0x9F, D::Sixteen, {15, 4, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StyleForAttribute(c.attribute, c.depth), c.style)
        << std::hex << int{c.attribute} << " depth " << static_cast<int>(c.depth);
  }
}

}  // namespace
