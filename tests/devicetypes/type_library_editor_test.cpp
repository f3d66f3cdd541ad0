// The type library editor driven by key scripts on a real temporary directory.
#include "devicetypes/type_library_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "devicetypes/fixtures.h"
#include "devicetypes/type_library.h"
#include "screen/screen_primitives.h"
#include "platform/letter_case.h"

namespace {

// These are one-based screen columns. The cells do not fill the space between the frame lines: the
// pulse column spans 45 to 49, but its cell is the four characters from 45, with a blank left
// before the line at 50.
constexpr int kCellStarts[9] = {2, 40, 45, 51, 55, 61, 67, 71, 76};
constexpr int kCellWidths[9] = {37, 4, 4, 2, 4, 4, 2, 3, 3};
constexpr uint8_t kHighlight = 0x7F;  // color 1 on color 3 of the color set

// Queues a key script: '^' Up, 'v' Down, '<' Left, '>' Right, '[' PgUp, ']' PgDn and
// '~' F10 are extended keys; every other character is typed as it is.
void Script(ScriptedKeyboard& keyboard, std::string_view keys) {
  // The keys are only queued here, and the editor reads them later. The seven script characters
  // cannot be typed as text, so a description in a script has to do without a small v.
  for (char key : keys) {
    switch (key) {
      case '^': keyboard.PressExtended(ExtendedKey::Up); break;
      case 'v': keyboard.PressExtended(ExtendedKey::Down); break;
      case '<': keyboard.PressExtended(ExtendedKey::Left); break;
      case '>': keyboard.PressExtended(ExtendedKey::Right); break;
      case '[': keyboard.PressExtended(ExtendedKey::PgUp); break;
      case ']': keyboard.PressExtended(ExtendedKey::PgDn); break;
      case '~': keyboard.PressExtended(ExtendedKey::F10); break;
      default: keyboard.Press(static_cast<uint8_t>(key)); break;
    }
  }
}

// Entries "Type 1" .. "Type count", sizes cycling through 64K .. 4M.
void FillLibrary(ProgramState& s, int count) {
  // Entries count from 1, so the last one stands at TypeLibrary[count] and slot 0 is left alone.
  s.typeCount = static_cast<int16_t>(count);
  for (int k = 1; k <= count; ++k) {
    std::string name = "Type " + std::to_string(k);
    // The remainder keeps the code within 13 to 19: entry 1 gets 14, entry 6 gets 19 and entry 7
    // starts over at 13.
    auto sizeCode = static_cast<uint8_t>(13 + k % 7);
    s.TypeLibrary[k] = MakeType({.description = name, .sizeCode = sizeCode});
  }
}

// The whole script must be queued before the call, because the editor reads keys until one of them
// ends it. A script therefore has to finish with ENTER or ESC.
void RunEditor(TypeFileBench& b, std::string_view keys) {
  Script(b.t.keyboard, keys);
  TypeLibraryEditor(b.t.ctx);
}

// The text of cell column (1..9) on entry row row (1..15).
std::string CellAt(const Console& console, int row, int column) {
  // Entry row 1 stands on screen row 3, below the headings and the top of the frame. The caller's
  // column counts from 1 and the tables from 0.
  return ScreenText(console, kCellStarts[column - 1], row + 2, kCellWidths[column - 1]);
}

// The row is the place on the page, not the entry number: entry 17 at the second row of page two
// is {2, 1}.
struct Cursor {
  int row = 0, column = 0;
  bool operator==(const Cursor&) const = default;
};

// Where the highlighted cell stands; {0, 0} when there is none.
Cursor HighlightedCell(const Console& console) {
  for (int row = 1; row <= 15; ++row) {
    for (int column = 1; column <= 9; ++column) {
      // The first character of a cell stands for the whole cell, and the first match in reading
      // order wins. A second highlighted cell would go unnoticed here.
      if (console.At(kCellStarts[column - 1], row + 2).attribute == kHighlight) {
        return {row, column};
      }
    }
  }
  return {};
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Trimmed(const std::string& text) {
  std::string right = TrimRight(text);
  // For blank text find_first_not_of returns npos, which substr would reject with an exception.
  // Taking the smaller of it and the size gives an empty string instead.
  return right.substr(std::min(right.size(), right.find_first_not_of(' ')));
}

// A page holds 15 entries. Down and Up stop at the edge of the page and at the last entry, so 16
// Downs in a library of 20 end on row 15. PgDn goes to row 1 of the next page if there is one,
// while PgUp keeps the row: in "vv]v[" the cursor goes to row 3, to row 1 of page two, to row 2,
// and back to row 2 of page one, which is entry 2.
TEST(TypeLibraryEditor, NavigationKeepsToTheLibraryAndThePage) {
  struct Case {
    int typeCount;
    std::string keys;
    Cursor cursor;
    const char* firstOnPage;  // description shown on row 1
    int selected;             // deviceIndex after the closing ENTER
  };
  const Case cases[] = {
      {0, "v]\r", {1, 1}, "", 0},
      {16, "]\r", {1, 1}, "Type 16", 16},
      {16, "]vvv\r", {1, 1}, "Type 16", 16},
      {16, "][\r", {1, 1}, "Type 1", 1},
      {20, "vv]v[\r", {2, 1}, "Type 1", 2},
      {15, "]\r", {1, 1}, "Type 1", 1},
      {15, std::string(14, 'v') + "\r", {15, 1}, "Type 1", 15},
      {20, std::string(16, 'v') + "\r", {15, 1}, "Type 1", 15},
      {30, "]v\r", {2, 1}, "Type 16", 17},
      {40, "]]]\r", {1, 1}, "Type 31", 31},
      {40, "]]][[[[\r", {1, 1}, "Type 1", 1},
      {3, "vvvv\r", {3, 1}, "Type 1", 3},
      {5, "v^^^\r", {1, 1}, "Type 1", 1},
      {5, ">>>>>>>>>>\r", {1, 9}, "Type 1", 1},
      {5, ">>><<<<\r", {1, 1}, "Type 1", 1},
      {5, ">>><v\r", {2, 3}, "Type 1", 2},
      {5, "v~x1 v\r", {3, 1}, "Type 1", 3},  // F10 and plain keys that mean nothing
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    FillLibrary(b.t.state, c.typeCount);
    RunEditor(b, c.keys);
    EXPECT_EQ(HighlightedCell(b.t.console), c.cursor) << c.keys;
    EXPECT_EQ(Trimmed(ScreenText(b.t.console, 2, 3, 37)), c.firstOnPage) << c.keys;
    // ENTER turns page and row into an entry number: row 2 of the page that starts at entry 16
    // gives 17. An empty library leaves the index at 0.
    EXPECT_EQ(b.t.state.deviceIndex, c.selected) << c.keys;
  }
}

// The counts of keys follow from the values of a new type: size code 14, pulse width 1, Vcc 5, 10
// retries and 0 in the rest. So 98 pluses take the pulse width from 1 to 99 and the 99th does
// nothing, and five pluses take the size from 14 to 19, shown as 4M. A pulse width of 0 is shown
// as 0.1. In the last case 256 pluses stop at ff, and the minus then gives fe; a byte that wrapped
// to 0 would not.
TEST(TypeLibraryEditor, PlusAndMinusStepANewTypeWithinTheBounds) {
  struct Case {
    int column;
    std::string keys;
    const char* shown;
  };
  const Case cases[] = {
      {1, "+-", "                       No Description"},
      {2, "+", "256K"},
      {2, "+++++", "  4M"},
      {2, "++++++", "  4M"},
      {2, "-", " 64K"},
      {2, "--", " 64K"},
      {3, "-", " 0.1"},
      {3, "--", " 0.1"},
      {3, "-+", "   1"},
      {3, std::string(98, '+'), "  99"},
      {3, std::string(99, '+'), "  99"},
      {4, "+", " 6"},
      {4, "++", " 6"},
      {4, "+-", " 5"},
      {4, "-", " 5"},
      {5, std::string(10, '-'), "   0"},
      {5, std::string(11, '-'), "   0"},
      {5, std::string(90, '+'), "  99"},
      {6, "-", "   0"},
      {6, "+", "   1"},
      {6, std::string(100, '+'), "  99"},
      {7, "++", " 2"},
      {7, "+++", " 2"},
      {7, "+--", " 0"},
      {8, "-", " 00"},
      {8, "+", " 01"},
      {8, std::string(255, '+'), " ff"},
      {8, std::string(256, '+'), " ff"},
      {9, std::string(256, '+') + "-", " fe"},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    // A adds the type to an empty library, where the cursor already stands on row 1, and the
    // Rights bring it to the column under test. ESC leaves the screen as drawn, so the cell can be
    // read afterwards.
    RunEditor(b, "A" + std::string(c.column - 1, '>') + c.keys + "\x1b");
    EXPECT_EQ(CellAt(b.t.console, 1, c.column), c.shown) << c.column << " " << c.keys.substr(0, 4);
  }
}

// The stored value behind an editor column, and setting it, in the test's own words.
int Stored(const DeviceType& t, int column) {
  // The order follows the editor's columns. The description has no number, so a 0 holds its place
  // and keeps the other indexes in step.
  const int values[] = {0, t.sizeCode, PulseWidth(t), t.vccVolts, t.pulseRetries,
                        t.finalPulseFactor, t.algorithm, t.manufacturerId, t.deviceId};
  return values[column - 1];
}

// A value out of a column's bounds moves by the column's own rule ("add 1 while below
// the top", "subtract 1 while above the bottom"; Vcc only 5 and 6), not onto a bound.
TEST(TypeLibraryEditor, OutOfRangeValuesShowSafelyAndMoveByTheColumnsRule) {
  struct Case {
    TypeFields fields;
    int column;
    char key;
    int stored;
  };
  // Size code 5 with plus becomes 6 rather than jumping to 13, since it is below the top, and with
  // minus it stays, since it is not above the bottom. Code 25 behaves the other way round.
  const Case cases[] = {
      {{.sizeCode = 25}, 2, '-', 24},         {{.sizeCode = 25}, 2, '+', 25},
      {{.sizeCode = 5}, 2, '+', 6},           {{.sizeCode = 5}, 2, '-', 5},
      {{.pulseWidth = 40000}, 3, '-', 39999}, {{.pulseWidth = 40000}, 3, '+', 40000},
      {{.vccVolts = 250}, 4, '-', 250},       {{.vccVolts = 250}, 4, '+', 250},
      {{.vccVolts = 12}, 4, '-', 12},         {{.vccVolts = 12}, 4, '+', 12},
      {{.vccVolts = 0}, 4, '+', 0},           {{.vccVolts = 0}, 4, '-', 0},
      {{.pulseRetries = 150}, 5, '-', 149},   {{.pulseRetries = 150}, 5, '+', 150},
      {{.finalPulseFactor = 150}, 6, '-', 149}, {{.algorithm = 7}, 7, '-', 6},
      {{.algorithm = 200}, 7, '-', 199},      {{.algorithm = 200}, 7, '+', 200},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    b.t.state.typeCount = 1;
    DeviceType& type = b.t.state.TypeLibrary[1];
    type = MakeType(c.fields);
    const std::string before = RecordBytes(type);
    RunEditor(b, std::string(c.column - 1, '>') + c.key + "\x1b");
    EXPECT_EQ(Stored(type, c.column), c.stored) << c.column << c.key;
    // The starting value is taken from a freshly built record, because the editor may already have
    // changed the one in the library. If it equals the expected value, the key was meant to do
    // nothing.
    if (Stored(MakeType(c.fields), c.column) == c.stored) {
      EXPECT_EQ(RecordBytes(type), before);  // a key that does nothing changes no byte
    }
  }

  // With ESC as the sole key, the record is drawn but not edited. The display has to cope with the
  // odd values without correcting them in memory.
  TypeFileBench b;
  b.t.state.typeCount = 2;
  DeviceType& odd = b.t.state.TypeLibrary[1];
  // The length byte claims 200 characters, yet the row shows 35, so the drawing must limit the
  // length it reads.
  odd.descriptionLength = 200;
  odd.descriptionCharacters.fill('Z');
  odd.sizeCode = 25;
  SetPulseWidth(odd, 40000);
  odd.vccVolts = 250;
  odd.pulseRetries = odd.finalPulseFactor = 255;
  odd.algorithm = 200;
  odd.manufacturerId = odd.deviceId = 0xFF;
  b.t.state.TypeLibrary[2] = MakeType({.description = "Low", .sizeCode = 0});
  const std::string before = RecordBytes(odd);
  RunEditor(b, "\x1b");
  // Size, pulse width, Vcc and algorithm fall back to question marks when out of range. The two
  // retry figures are printed as they are, since 255 still fits the cell.
  EXPECT_EQ(ScreenRow(b.t.console, 3), "║  " + std::string(35, 'Z') +
                                           "║  ??║???? ║?? ║ 255 ║ 255 ║?? ║ ff ║ ff ║");
  EXPECT_EQ(RecordBytes(odd), before);
}

// The size cell shows the name table's entry: empty for the codes below 13, "??" only
// for codes past the table.
TEST(TypeLibraryEditor, SizeCellShowsTheNameTablesEntry) {
  struct Case {
    uint8_t sizeCode;
    const char* shown;
  };
  const Case cases[] = {{0, "    "}, {12, "    "}, {13, " 64K"}, {19, "  4M"}, {20, "  ??"},
                        {255, "  ??"}};
  for (const Case& c : cases) {
    TypeFileBench b;
    b.t.state.typeCount = 1;
    b.t.state.TypeLibrary[1] = MakeType({.description = "Odd", .sizeCode = c.sizeCode});
    RunEditor(b, "\x1b");
    // The braces turn the code into an int, since a uint8_t would be streamed as a character.
    EXPECT_EQ(CellAt(b.t.console, 1, 2), c.shown) << int{c.sizeCode};
  }
}

// The entry starts with the current text and the cursor at its end, so typing without backspaces
// appends to "No Description". The capital and the small E both open it.
TEST(TypeLibraryEditor, DescriptionEntry) {
  struct Case {
    const char* name;
    std::string keys;  // after E on a new type
    const char* description;
    bool left;         // ESC ended the editor: the ENTER queued after it stays unread
  };
  // "No Description" has 14 characters, so the last six backspaces meet an empty text and must do
  // nothing.
  const std::string backspaces(20, '\b');
  const Case cases[] = {
      {"replaced", backspaces + "New name\r", "New name", false},
      {"36th character ignored", backspaces + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678", false},
      {"backspace on empty text", backspaces + "x\r", "x", false},
      {"typed as it comes", "ab\r", "No Descriptionab", false},
      {"extended and control keys add nothing", "<\t\x01\r", "No Description", false},
      {"ESC stores nothing and leaves", "ab\x1b", "No Description", true},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    RunEditor(b, "Ae" + c.keys + "\x1b\r");
    EXPECT_EQ(Description(b.t.state.TypeLibrary[1]), c.description) << c.name;
    // After an entry closed by ENTER, the first queued key, ESC, ends the editor and one key is
    // left. If ESC within the entry already ended the editor, both queued keys are left.
    EXPECT_EQ(b.t.keyboard.Pending(), c.left ? 2u : 1u) << c.name;
    EXPECT_EQ(b.t.state.deviceIndex, 0) << c.name;
  }
}

// Position 20 lies beyond the five characters of "Short". Comparing the whole record, not just the
// description, catches an entry that stores the same text again and clears the rest of the field.
TEST(TypeLibraryEditor, DescriptionEntryAcceptedUnchangedKeepsTheRecordBytes) {
  TypeFileBench b;
  b.t.state.typeCount = 1;
  DeviceType& type = b.t.state.TypeLibrary[1];
  type = MakeType({"Short"});
  type.descriptionCharacters[20] = 'Q';  // not significant, but kept
  const std::string before = RecordBytes(type);
  RunEditor(b, "E\r\x1b");
  EXPECT_EQ(RecordBytes(type), before);
}

TEST(TypeLibraryEditor, DescriptionEntryShowsInPlaceOverTheFirst31Cells) {
  struct Case {
    std::string keys;  // after E on a new type; ESC ends the entry with the screen as it is
    std::string shown;  // columns 1..39 of the row
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The entry is drawn from column 2, while the cell shows its text right-aligned. In the first
  // case 16 characters, the cursor block, a blank and 13 more blanks cover columns 2 to 32, and
  // "iption" remains from the old text in 33 to 38. In the second, 35 characters and the block
  // reach column 37, past those 31 cells.
  const Case cases[] = {
      {"ab", "║No Descriptionab█ " + std::string(13, ' ') + "iption║"},
      {std::string(20, '\b') + letters, "║" + letters.substr(0, 35) + "█ ║"},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    RunEditor(b, "AE" + c.keys + "\x1b");
    EXPECT_EQ(ScreenText(b.t.console, 1, 3, 39), c.shown);
  }
}

// The case with 249 entries fills the last slot and the one with 250 is refused. A refusal must
// leave slot 250 as it was, which is why its bytes are taken before the run.
TEST(TypeLibraryEditor, AddStopsAt250) {
  struct Case {
    int typeCount;
    int after;
    bool refused;
  };
  const Case cases[] = {{0, 1, false}, {249, 250, false}, {250, 250, true}};
  for (const Case& c : cases) {
    TypeFileBench b;
    FillLibrary(b.t.state, c.typeCount);
    const std::string last = RecordBytes(b.t.state.TypeLibrary[250]);
    RunEditor(b, "A\x1b");
    ProgramState& s = b.t.state;
    EXPECT_EQ(s.typeCount, c.after);
    bool shown = b.t.Row(kMessageRow).find("Maximum number of types reached.") != std::string::npos;
    EXPECT_EQ(shown, c.refused);
    if (c.refused) {
      EXPECT_EQ(RecordBytes(s.TypeLibrary[250]), last);
    } else {
      // This holds because the defaults of TypeFields equal the values the editor gives a new
      // type. If either changes, the other must follow.
      EXPECT_EQ(RecordBytes(s.TypeLibrary[c.after]), RecordBytes(MakeType({"No Description"})));
    }
  }
  TypeFileBench b;  // the cursor stays where it was
  FillLibrary(b.t.state, 3);
  // ENTER picks entry 1, not the new entry 4.
  RunEditor(b, "A\r");
  EXPECT_EQ(b.t.state.deviceIndex, 1);
}

// The old file is as long as ten records and the new one is 3 * 45 = 135 bytes, so none of the
// longer old contents may remain. ENTER after S still selects entry 2, which shows that the save
// did not close the editor.
TEST(TypeLibraryEditor, SaveWritesTheLibraryAndStaysOpen) {
  TypeFileBench b;
  FillLibrary(b.t.state, 3);
  b.dir.WriteFile("TYPEFILE.VLK", std::string(450, 'x'));
  // The file must be noted after it is written. Otherwise the save would take it for another
  // program's file, ask, and read the ENTER as a no.
  NoteTypeFile(b);
  RunEditor(b, "v S\r");
  const ProgramState& s = b.t.state;
  const std::string file = b.dir.ReadFile("TYPEFILE.VLK");
  EXPECT_EQ(file.size(), 135u);
  EXPECT_EQ(file, RecordBytes(s.TypeLibrary[1]) + RecordBytes(s.TypeLibrary[2]) +
                      RecordBytes(s.TypeLibrary[3]));
  EXPECT_NE(b.t.Row(kMessageRow).find("Type File saved OK"), std::string::npos);
  EXPECT_EQ(s.deviceIndex, 2);

  // An empty library is saved too, as a file of no bytes.
  TypeFileBench empty;
  RunEditor(empty, "S\x1b");
  EXPECT_TRUE(empty.dir.Exists("TYPEFILE.VLK"));
  EXPECT_EQ(empty.dir.ReadFile("TYPEFILE.VLK"), "");
}

// The old 90 bytes have to survive the failure, so a save that emptied the file before writing the
// new contents would not pass.
TEST(TypeLibraryEditor, FailingSaveKeepsTheOldFileAndSaysSo) {
  TypeFileBench b;
  FillLibrary(b.t.state, 3);
  const std::string old(90, 'x');
  b.dir.WriteFile("TYPEFILE.VLK", old);
  NoteTypeFile(b);
  b.faults->writeFailsAfter = 50;
  RunEditor(b, "S\r");
  EXPECT_EQ(b.dir.ReadFile("TYPEFILE.VLK"), old);
  EXPECT_NE(b.t.Row(kMessageRow).find("Error saving Type file"), std::string::npos);
  EXPECT_EQ(b.t.state.typeCount, 3);
  EXPECT_EQ(b.t.state.deviceIndex, 1);  // the editor stayed open for the ENTER
}

// Another program changes the library file after start-up; a save then asks (after a
// beep) and replaces the file only on Y.
TEST(TypeLibraryEditor, ASaveAsksBeforeReplacingAFileAnotherProgramChanged) {
  // Replaced puts a different file under the name, Grown rewrites the file with more bytes, and
  // Appeared has no file at the time of loading.
  enum class Change { Replaced, Grown, Appeared };
  struct Case {
    const char* name;
    Change change;
    const char* answer;
  };
  const Case cases[] = {
      {"replaced, Y", Change::Replaced, "Y"}, {"replaced, N", Change::Replaced, "N"},
      {"grown, Y", Change::Grown, "y"},       {"grown, N", Change::Grown, "\r"},
      {"appeared, Y", Change::Appeared, "Y"}, {"appeared, N", Change::Appeared, "N"},
  };
  // Both records are 45 bytes long, so in the Replaced cases the size of the file does not give
  // the change away.
  const std::string ours = RecordBytes(MakeType({.description = "Ours"}));
  const std::string theirs = RecordBytes(MakeType({.description = "Theirs"}));
  for (const Case& c : cases) {
    TypeFileBench b;
    if (c.change != Change::Appeared) b.dir.WriteFile(kTypeFileName, ours);
    LoadTypeLibrary(b.t.ctx);
    ASSERT_EQ(b.t.state.typeCount, c.change == Change::Appeared ? 0 : 1) << c.name;
    // The library in memory is made different from both files, so the bytes found at the end tell
    // which of the contents won.
    FillLibrary(b.t.state, 2);
    std::string changed;
    switch (c.change) {
      case Change::Replaced:
        changed = theirs;
        b.dir.WriteFile("other.tmp", changed);
        std::filesystem::rename(b.dir.PathOf("other.tmp"), b.dir.PathOf(kTypeFileName));
        break;
      case Change::Grown:
        changed = ours + theirs;
        b.dir.WriteFile(kTypeFileName, changed);
        break;
      case Change::Appeared:
        changed = theirs;
        b.dir.WriteFile(kTypeFileName, changed);
        break;
    }
    RunEditor(b, std::string("S") + c.answer + "\x1b");
    // Y in either case means yes. The other answers used here, N and ENTER, mean no.
    const bool yes = UpCase(static_cast<uint8_t>(c.answer[0])) == 'Y';
    const ProgramState& s = b.t.state;
    const std::string saved = RecordBytes(s.TypeLibrary[1]) + RecordBytes(s.TypeLibrary[2]);
    // EXPECT_TRUE on the comparison keeps the raw record bytes out of the failure message, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(b.dir.ReadFile(kTypeFileName) == (yes ? saved : changed)) << c.name;
    EXPECT_NE(b.t.Row(kMessageRow).find(yes ? "Type File saved OK" : "Type file not saved."),
              std::string::npos)
        << c.name << ": " << b.t.Row(kMessageRow);
    EXPECT_EQ(b.t.tone.beeps, 1) << c.name;
    // Had the save closed the editor, the ESC would still be waiting.
    EXPECT_EQ(b.t.keyboard.Pending(), 0u) << c.name;
  }
}

// The editor's own saves are what it notes: saving again asks nothing, whether the file
// was there at start-up or not.
TEST(TypeLibraryEditor, ItsOwnSavesAreNeverAskedAbout) {
  for (bool existed : {true, false}) {
    TypeFileBench b;
    if (existed) b.dir.WriteFile(kTypeFileName, std::string(90, 'x'));
    LoadTypeLibrary(b.t.ctx);
    FillLibrary(b.t.state, 3);
    // Each save changes the file from what was last noted, so the editor must note it again each
    // time or the next S would ask. The pluses fall on the description column and change nothing.
    RunEditor(b, "S+S+S\x1b");
    const ProgramState& s = b.t.state;
    EXPECT_TRUE(b.dir.ReadFile(kTypeFileName) == RecordBytes(s.TypeLibrary[1]) +
                                                  RecordBytes(s.TypeLibrary[2]) +
                                                  RecordBytes(s.TypeLibrary[3]))
        << existed;
    EXPECT_NE(b.t.Row(kMessageRow).find("Type File saved OK"), std::string::npos) << existed;
    EXPECT_EQ(b.t.tone.beeps, 0) << existed;
  }
}

// The library read from another file (the installed one): the check is still on the
// current directory's TYPEFILE.VLK, the file a save replaces.
TEST(TypeLibraryEditor, TheCheckIsOnTheCurrentDirectorysFileWhicheverWasRead) {
  struct Case {
    const char* name;
    bool changedHere;
    int beeps;
    const char* message;
  };
  const Case cases[] = {
      {"unchanged here: saved at once", false, 0, "Type File saved OK"},
      {"appeared here: asked, N", true, 1, "Type file not saved."},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    b.dir.MakeDirectory("share");
    b.dir.WriteFile("share/TYPEFILE.VLK", RecordBytes(MakeType({.description = "Installed"})));
    // The library is loaded from this file, but a save still writes to the current directory,
    // where no file exists yet.
    b.t.state.typeLibraryFile = b.dir.PathOf("share/TYPEFILE.VLK");
    LoadTypeLibrary(b.t.ctx);
    ASSERT_EQ(b.t.state.typeCount, 1) << c.name;
    // The installed file changing is no concern of the save's.
    b.dir.WriteFile("share/TYPEFILE.VLK", "");
    if (c.changedHere) b.dir.WriteFile(kTypeFileName, "theirs");
    // The same script serves both cases: N answers the question if one is asked, and is otherwise
    // a key without meaning.
    RunEditor(b, "SN\x1b");
    EXPECT_NE(b.t.Row(kMessageRow).find(c.message), std::string::npos)
        << c.name << ": " << b.t.Row(kMessageRow);
    EXPECT_EQ(b.t.tone.beeps, c.beeps) << c.name;
    EXPECT_TRUE(b.dir.ReadFile(kTypeFileName) ==
                (c.changedHere ? std::string("theirs") : RecordBytes(b.t.state.TypeLibrary[1])))
        << c.name;
  }
}

TEST(TypeLibraryEditor, EnterSelectsTheEntryUnderTheCursor) {
  TypeFileBench b;
  FillLibrary(b.t.state, 30);
  ProgramState& s = b.t.state;
  // The values are matched to TypeFields by position, so reordering its members would change these
  // records, in most places without a compile error.
  s.TypeLibrary[17] = MakeType({"Entry 17", 19, 10, 6, 25, 3, 2, 0x89, 0x07});
  // The addresses and the message start with other values, so the checks below show that the
  // selection sets them.
  s.startAddress = 0x100;
  s.endAddress = 0x200;
  s.lastMessage = "Old message";
  RunEditor(b, "]v\r");
  EXPECT_EQ(s.deviceIndex, 17);
  EXPECT_EQ(s.lastMessage, "New device type selected");
  // Size code 19 stands for 2^19 = 524288 bytes, shown as 4M because the size names count bits.
  // The end address is one less, 0x7FFFF.
  EXPECT_EQ(s.deviceBytes, 524288);
  EXPECT_EQ(s.startAddress, 0);
  EXPECT_EQ(s.endAddress, 0x7FFFF);
  EXPECT_EQ(s.CurrentDevice.pulseWidth, 10);
  EXPECT_EQ(s.CurrentDevice.deviceId, 0x07);

  // The same moves ended by ESC must leave both the selection and the message alone.
  TypeFileBench leave;
  FillLibrary(leave.t.state, 30);
  leave.t.state.lastMessage = "Old message";
  RunEditor(leave, "]v\x1b");
  EXPECT_EQ(leave.t.state.deviceIndex, 0);
  EXPECT_EQ(leave.t.state.lastMessage, "Old message");
}

// A adds the fourth row while the cursor stays on the first, and Right moves the highlight to the
// size cell. The pulse width of 0 in the second entry appears as 0.1.
TEST(TypeLibraryEditor, WholeScreenOfASmallLibrary) {
  TypeFileBench b;
  ProgramState& s = b.t.state;
  s.typeCount = 3;
  s.TypeLibrary[1] = MakeType({"27C64 Intel", 13, 1, 6, 25, 3, 0, 0x89, 0x07});
  s.TypeLibrary[2] = MakeType({"27C256 AMD", 15, 0, 5, 10, 0, 1, 0x01, 0x10});
  s.TypeLibrary[3] = MakeType({"27C040 Generic 512K", 19, 10, 6, 99, 99, 2, 0xFF, 0x9B});
  RunEditor(b, "A>\x1b");
  const std::array<const char*, 23> golden = {
      "         Device Description            Size Pulse Vcc Retry Final Alg Manf Devc",
      "╔═════════════════════════════════════╦════╦═════╦═══╦═════╦═════╦═══╦════╦════╗",
      "║                          27C64 Intel║ 64K║   1 ║ 6 ║  25 ║   3 ║ 0 ║ 89 ║ 07 ║",
      "║                           27C256 AMD║256K║ 0.1 ║ 5 ║  10 ║   0 ║ 1 ║ 01 ║ 10 ║",
      "║                  27C040 Generic 512K║  4M║  10 ║ 6 ║  99 ║  99 ║ 2 ║ ff ║ 9b ║",
      "║                       No Description║128K║   1 ║ 5 ║  10 ║   0 ║ 0 ║ 00 ║ 00 ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "║                                     ║    ║     ║   ║     ║     ║   ║    ║    ║",
      "╚═════════════════════════════════════╩════╩═════╩═══╩═════╩═════╩═══╩════╩════╝",
      "      Use arrow keys and PgUp/PgDn to scroll cursor",
      "",
      "    S - Save Type Library         ENTER - Select device and exit",
      "    A - Add a new device type       ESC - Exit without selecting",
      "    E - Edit description            +/- - Change numeric value",
  };
  for (int row = 1; row <= 23; ++row) {
    // The golden rows carry no trailing blanks, so those of the screen are cut before comparing.
    EXPECT_EQ(TrimRight(ScreenRow(b.t.console, row)), golden[row - 1]) << "row " << row;
  }
  struct Expected {
    int column, row;
    uint8_t attribute;
  };
  // Columns 40 and 43 of row 3 are the two ends of the highlighted size cell. The frame at 44, the
  // description at 39 and before, and the cell below at row 4 must keep the normal color.
  const Expected cells[] = {
      {10, 1, 0x1B}, {1, 2, 0x1F}, {1, 3, 0x1F}, {2, 3, 0x1F}, {39, 3, 0x1F},
      {40, 3, 0x7F}, {43, 3, 0x7F}, {44, 3, 0x1F}, {40, 4, 0x1F}, {80, 17, 0x1F},
      {1, 18, 0x1F}, {7, 19, 0x1E}, {5, 23, 0x1E},
  };
  for (const Expected& e : cells) {
    EXPECT_EQ(b.t.console.At(e.column, e.row).attribute, e.attribute)
        << "column " << e.column << ", row " << e.row;
  }
  EXPECT_EQ(b.t.console.ClearCount(), 2u);  // start-up's clear and the editor's own
}

// A keyboard that scribbles on the screen when the first key is read, to show which
// parts the editor draws again after a key.
class ScribblingKeyboard : public Keyboard {
 public:
  // Both objects are held by reference and must outlive this keyboard.
  ScribblingKeyboard(Console& console, ScriptedKeyboard& keys) : console_(console), keys_(keys) {}
  bool KeyPressed() override { return keys_.KeyPressed(); }
  bool QuitRequested() override { return keys_.QuitRequested(); }
  Key ReadKey() override {
    // By the first read the editor has drawn its full screen, so the marks land on top of it.
    // Later reads leave the screen alone, and a mark that is gone at the end was drawn over.
    if (reads_++ == 0) {
      // These are the headings, the top of the frame, the first and last entry rows, the bottom of
      // the frame and the first help line.
      for (int row : {1, 2, 3, 17, 18, 19}) {
        console_.MoveCursor(1, row);
        console_.Write("@");
      }
    }
    return keys_.ReadKey();
  }

 private:
  int reads_ = 0;
  Console& console_;
  ScriptedKeyboard& keys_;
};

TEST(TypeLibraryEditor, RedrawsTheRowsButNotTheFrameAfterAKey) {
  TypeFileBench b;
  FillLibrary(b.t.state, 2);
  ScribblingKeyboard keyboard(b.t.console, b.t.keyboard);
  Context ctx = b.t.ctx;
  // This is the same context with the keyboard exchanged. The members are given by position, so
  // the list must follow their order in Context.
  Context scribbled{ctx.state, ctx.console, keyboard, ctx.clock, ctx.ticks,
                    ctx.tone, ctx.memory, ctx.files, ctx.port, ctx.signals, ctx.questions};
  // Down is needed because ESC alone would end the editor without a redraw after the marks.
  Script(b.t.keyboard, "v\x1b");
  TypeLibraryEditor(scribbled);
  // With two entries row 17 is empty, yet it is drawn again as well, so the redraw covers the
  // whole page.
  for (int row : {3, 17}) EXPECT_EQ(ScreenText(b.t.console, 1, row, 1), "║") << row;
  for (int row : {1, 2, 18, 19}) EXPECT_EQ(ScreenText(b.t.console, 1, row, 1), "@") << row;
}

}  // namespace
