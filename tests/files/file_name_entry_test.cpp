// Typing the data file name into the status panel: tables of keys against the name and
// message, and the field's cells and colors, on the test platform's screen.
#include "files/file_name_entry.h"

#include <gtest/gtest.h>

#include "files/screen_watcher.h"
#include "testing/test_platform.h"

namespace {

// Keys as a byte string: "\0" followed by a code is an extended key.
struct EntryCase {
  std::string keys;
  std::string result;
  std::string lastMessage;
};

TEST(EditFileName, KeysAgainstTheNameAndMessage) {
  const std::string extendedUp("\0\x48", 2), extendedLeft("\0\x4B", 2), f7("\0\x41", 2);
  const EntryCase cases[] = {
      {"data.bin\r", "DATA.BIN", "Filename changed."},
      {"\r", "", "Filename changed."},
      {"new\x1b", "OLD.BIN", "previous"},
      {"\x1b", "OLD.BIN", "previous"},
      {"a b~c\r", "ABC", "Filename changed."},
      {"A" + extendedUp + "B" + extendedLeft + f7 + "\r", "AB", "Filename changed."},
      {std::string(36, 'x') + "\r", std::string(35, 'X'), "Filename changed."},
      {std::string(35, 'x') + "\by\r", std::string(34, 'X') + "Y", "Filename changed."},
      {"AB\b\bC\r", "C", "Filename changed."},
      {"\b\b\r", "", "Filename changed."},
      {"c:\\roms\\x_y-z.*?\r", "C:\\ROMS\\X_Y-Z.*?", "Filename changed."},
      {"!@[]^_/\r", "!@[]^_/", "Filename changed."},
      {"A`{|}\x7f\x80\xe9\t\x01Z\r", "AZ", "Filename changed."},
  };
  for (const auto& c : cases) {
    TestPlatform t;
    t.StartUpState();
    t.state.dataFileName = "OLD.BIN";
    t.state.lastMessage = "previous";
    t.keyboard.Type(c.keys);
    EXPECT_EQ(EditFileName(t.ctx), c.result) << c.keys;
    EXPECT_EQ(t.state.lastMessage, c.lastMessage) << c.keys;
    EXPECT_EQ(t.keyboard.Pending(), 0u) << c.keys;
    EXPECT_EQ(t.state.dataFileName, "OLD.BIN");  // the main menu stores the result
  }
}

TEST(EditFileName, FieldShowsTextCursorAndBlankInHighlightThenEmpties) {
  TestPlatform t;
  t.StartUpState();
  t.console.MoveCursor(44, 11);
  t.console.Write("No file selected");
  ScreenWatchingKeyboard keys(t);
  Context ctx = WatchedContext(t, keys);
  t.keyboard.Type("ab\b\r");
  EditFileName(ctx);
  ASSERT_EQ(keys.screens.size(), 4u);
  const std::string block = "\xdb";
  const std::string shown[] = {block + " " + std::string(34, ' '),
                               "A" + block + " " + std::string(33, ' '),
                               "AB" + block + " " + std::string(32, ' '),
                               "A" + block + " " + std::string(33, ' ')};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(keys.screens[i][10].substr(43, 36), shown[i]) << i;
  EXPECT_EQ(t.Text(44, 11, 35), std::string(35, ' '));
  // The field empties in the foreground on the background color (15 on 9 gives 15 on 1).
  EXPECT_EQ(t.console.At(44, 11).attribute, 0x1F);
  EXPECT_EQ(t.console.At(78, 11).attribute, 0x1F);
}

TEST(EditFileName, AFullNamePutsTheCursorInColumn79InHighlightColors) {
  TestPlatform t;
  t.StartUpState();
  t.keyboard.Type(std::string(35, 'q') + "\x1b");
  EditFileName(t.ctx);
  // 15 on 7; the main menu's next pass redraws the frame there.
  EXPECT_EQ(t.console.At(79, 11), (Cell{0xDB, 0x7F}));
  EXPECT_EQ(t.console.At(80, 11), (Cell{' ', 0x7F}));
  EXPECT_EQ(t.Text(44, 11, 35), std::string(35, ' '));
}

}  // namespace
