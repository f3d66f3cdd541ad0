// The one-line field editor: keys against the text it returns and how the entry ends,
// and the field as drawn, for the settings its three users differ in.
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_platform.h"

namespace {

bool Digit(uint8_t code) { return code >= '0' && code <= '9'; }
bool Letter(uint8_t code) { return code >= 'A' && code <= 'Z'; }

constexpr TextField kDigits{10, 5, 8, 4, Digit, false, ColorRole::Highlight,
                            ColorRole::HighlightBackground};
constexpr TextField kCapitals{10, 5, 8, 4, Letter, true, ColorRole::Normal,
                              ColorRole::Background};

TEST(EditTextField, KeysAgainstTheTextAndTheEnd) {
  struct Case {
    const char* name;
    const TextField& field;
    std::string initial;
    std::string keys;  // PC codes: 0 and the code after it are one extended key
    bool accepted;
    std::string text;
  };
  const std::string extendedEnter("\0\r", 2), extendedEsc("\0\x1b", 2), f7("\0\x41", 2);
  const Case cases[] = {
      {"typed and accepted", kDigits, "", "12\r", true, "12"},
      {"abandoned keeps what was typed", kDigits, "", "12\x1b", false, "12"},
      {"starts from the given text", kDigits, "7", "8\r", true, "78"},
      {"Backspace into the given text", kDigits, "78", "\b\b\b9\r", true, "9"},
      {"no more than the length", kDigits, "", "123456\r", true, "1234"},
      {"refused characters add nothing", kDigits, "", "1a 2\t\r", true, "12"},
      {"extended keys add nothing and end nothing", kDigits, "",
       "1" + f7 + extendedEnter + extendedEsc + "2\r", true, "12"},
      {"letters upper-cased before the test", kCapitals, "", "abC1\r", true, "ABC"},
      {"no upper-casing refuses them", TextField{kCapitals.column, kCapitals.row, 8, 4, Letter,
                                                 false, 0, 2},
       "", "abC\r", true, "C"},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.StartUpState();
    t.keyboard.Type(c.keys);
    std::string text = c.initial;
    EXPECT_EQ(EditTextField(t.ctx, c.field, text), c.accepted) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(t.keyboard.Pending(), 0u) << c.name;
    EXPECT_FALSE(t.keyboard.Exhausted()) << c.name;
  }
}

// The width is blanked, then the text, the cursor block and one blank are drawn over it
// in the field's colors (15 on 7 for the highlight, 15 on 9 for normal text).
TEST(EditTextField, DrawsTheTextCursorAndBlankOverTheBlankedWidth) {
  struct Case {
    const TextField& field;
    uint8_t attribute;
  };
  for (const Case& c : {Case{kDigits, 0x7F}, Case{kCapitals, 0x1F}}) {
    TestPlatform t;
    t.StartUpState();
    t.console.MoveCursor(1, 5);
    t.console.Write(std::string(30, '#'));
    t.keyboard.Type("1a\b\r");
    std::string text = "9";
    EditTextField(t.ctx, c.field, text);
    const std::string shown = text + "\xDB ";
    EXPECT_EQ(t.Text(10, 5, 9), shown + std::string(8 - shown.size(), ' ') + "#");
    EXPECT_EQ(t.Text(1, 5, 9), std::string(9, '#'));
    for (int column = 10; column < 10 + static_cast<int>(shown.size()); ++column) {
      EXPECT_EQ(t.console.At(column, 5).attribute, c.attribute) << column;
    }
  }
}

}  // namespace
