// The screen primitives on the test platform's screen: hex strings, colors, the message
// row, the beep and writes at positions.
#include "screen/screen_primitives.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"
#include "core/hex_string.h"

namespace {

// One row of the HexString table: the value goes in as a signed 32-bit number, so negative input
// can be tried as well.
struct HexCase {
  int32_t value;
  int width;
  const char* expected;
};

// The result is the tail of the eight-digit lower-case form. 8191 is 00001fff, so width 6 gives
// 001fff and the zeros stay; 0x12345678 at width 1 keeps just 8. A negative value shows its two's
// complement, so -1 fills whatever width is asked with f.
TEST(HexString, LastDigitsOfTheEightDigitForm) {
  const HexCase cases[] = {
      {0x1EF0, 4, "1ef0"}, {0x1EF0, 2, "f0"},    {888, 3, "378"},       {0x3BC, 3, "3bc"},
      {8191, 6, "001fff"}, {0, 2, "00"},         {-1, 8, "ffffffff"},   {-1, 6, "ffffff"},
      {0x7FFFF, 6, "07ffff"}, {0x12345678, 1, "8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexString(c.value, c.width), c.expected) << c.value << " width " << c.width;
  }
}

TEST(RepeatChar, MakesCountCopies) {
  EXPECT_EQ(RepeatChar(0xDF, 0), "");
  std::string row = RepeatChar(0xDF, 80);
  ASSERT_EQ(row.size(), 80u);
  // The cast matters where plain char is signed: there the stored byte compares as a negative
  // number and would not equal 0xDF.
  for (char c : row) EXPECT_EQ(static_cast<uint8_t>(c), 0xDF);
}

TEST(SetColors, AttributeIsForegroundPlusSixteenTimesBackgroundLowBits) {
  struct Case {
    int foreground, background;
    uint8_t attribute;
  };
  // Three bits of the background count. 9 is reduced to 1, giving 15 + 16 = 0x1F, and 15 is
  // reduced to 7, giving 14 + 112 = 0x7E.
  const Case cases[] = {{15, 9, 0x1F}, {0, 7, 0x70}, {7, 0, 0x07}, {14, 15, 0x7E}};
  for (const auto& c : cases) {
    TestPlatform t;
    SetColors(t.ctx, c.foreground, c.background);
    EXPECT_EQ(t.console.Attribute(), c.attribute) << c.foreground << " on " << c.background;
  }
}

TEST(ShowMessage, CentresOnRow24) {
  struct Case {
    int length;
    int firstColumn;
  };
  // The first column is (80 - length) / 2, rounded down: 65 / 2 gives 32 for length 15, and 21 / 2
  // gives 10 for length 59.
  const Case cases[] = {{15, 32}, {1, 39}, {20, 30}, {59, 10}};
  for (const auto& c : cases) {
    TestPlatform t;
    t.StartUpState();
    ShowMessage(t.ctx, std::string(c.length, 'x'));
    // The cells just outside the text must be blank, which together with the first and last x pins
    // both its position and its length.
    EXPECT_EQ(t.console.At(c.firstColumn - 1, kMessageRow).character, ' ') << c.length;
    EXPECT_EQ(t.console.At(c.firstColumn, kMessageRow).character, 'x') << c.length;
    EXPECT_EQ(t.console.At(c.firstColumn + c.length - 1, kMessageRow).character, 'x');
    EXPECT_EQ(t.console.At(c.firstColumn + c.length, kMessageRow).character, ' ');
    // Highlight colors on the text, white on light grey with the color set.
    EXPECT_EQ(t.console.At(c.firstColumn, kMessageRow).attribute, 0x7F);
    // The normal colors are in force afterwards.
    EXPECT_EQ(t.console.Attribute(), 0x1F);
  }
}

TEST(ShowMessage, EmptyTextClearsTheRowInTheBackground) {
  TestPlatform t;
  t.StartUpState();
  ShowMessage(t.ctx, "Something to clear");
  ShowMessage(t.ctx, "");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(t.console.At(column, kMessageRow), (Cell{' ', 0x1F})) << column;
  }
  EXPECT_EQ(t.console.Attribute(), 0x1F);
}

TEST(Beep, IsAnEightHundredHertzToneHeldFor150Ms) {
  TestPlatform t;
  Beep(t.ctx);
  EXPECT_EQ(t.tone.beeps, 1);
  EXPECT_EQ(t.tone.lastHertz, 800);
  EXPECT_EQ(t.clock.NowMs(), 150u);
}

TEST(WriteAt, PositionOffTheScreenWritesAtTheCursor) {
  TestPlatform t;
  t.console.MoveCursor(5, 5);
  // Column 81 and row 26 are each one past the 80 by 25 screen. The cursor stays at 5,5, "ab"
  // moves it on to column 7, and the second refused position therefore puts "c" there.
  WriteAt(t.ctx, 81, 1, "ab");
  EXPECT_EQ(t.Text(5, 5, 2), "ab");
  WriteAt(t.ctx, 1, 26, "c");
  EXPECT_EQ(t.Text(7, 5, 1), "c");
}

}  // namespace
