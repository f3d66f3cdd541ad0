// The buffer editor and display: key sequences against the bytes they leave in the
// image and the cells they leave on the screen, the rows each key redraws, and the
// whole screen as a golden dump.
#include "buffer/buffer_editor.h"

#include <gtest/gtest.h>

#include "support/screen_dump.h"

#include <functional>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "testing/test_platform.h"

namespace {

// A key to queue on the scripted keyboard, repeated times times.
struct TypedKey {
  // Chooses between PressExtended and Press in Queue. The same code can mean different keys: F10's
  // second code equals a plain 'D'.
  bool extended;
  uint8_t code;
  // Defaults to one press, so the key constants need no count.
  int times = 1;
};

// Multiplies the count already there, so 3 * kLeft gives three presses and a further 2 * gives
// six.
TypedKey operator*(int times, TypedKey key) { return {key.extended, key.code, times * key.times}; }
constexpr TypedKey Chr(uint8_t code) { return {false, code}; }

constexpr TypedKey kPgUp{true, ExtendedKey::PgUp}, kPgDn{true, ExtendedKey::PgDn};
constexpr TypedKey kHome{true, ExtendedKey::Home}, kEnd{true, ExtendedKey::End};
constexpr TypedKey kF7{true, ExtendedKey::F7}, kF8{true, ExtendedKey::F8};
constexpr TypedKey kF9{true, ExtendedKey::F9}, kF10{true, ExtendedKey::F10};
constexpr TypedKey kUp{true, ExtendedKey::Up}, kDown{true, ExtendedKey::Down};
constexpr TypedKey kLeft{true, ExtendedKey::Left}, kRight{true, ExtendedKey::Right};
constexpr TypedKey kTab{false, KeyCode::Tab}, kEsc{false, KeyCode::Esc};

// The editor for edit true, the display for false.
constexpr BufferEditorMode EditorMode(bool edit) {
  return edit ? BufferEditorMode::EditImage : BufferEditorMode::DisplayImage;
}

constexpr uint8_t kNormal = 0x1F;     // white on blue with the color set

// Expands each count into separate presses, in list order, so the editor sees them as single
// keystrokes.
void Queue(ScriptedKeyboard& keyboard, const std::vector<TypedKey>& keys) {
  for (const TypedKey& key : keys) {
    for (int i = 0; i < key.times; ++i) {
      if (key.extended) {
        keyboard.PressExtended(key.code);
      } else {
        keyboard.Press(key.code);
      }
    }
  }
}

// A keyboard that runs a probe before every key it hands out, to look at the screen as
// the editor left it while waiting.
class ProbingKeyboard : public Keyboard {
 public:
  ProbingKeyboard(Keyboard& keys, std::function<void()> probe)
      : keys_(keys), probe_(std::move(probe)) {}
  bool KeyPressed() override { return keys_.KeyPressed(); }
  // The probe runs before the read, so it sees the effect of the previous key; on the first call
  // it sees what the editor drew on entry.
  Key ReadKey() override {
    probe_();
    return keys_.ReadKey();
  }
  bool QuitRequested() override { return keys_.QuitRequested(); }

 private:
  // Not owned: the wrapped keyboard must outlive this object.
  Keyboard& keys_;
  std::function<void()> probe_;
};

// The platform set up as after start-up, with a device of deviceBytes selected.
struct EditorBench {
  // A lastBlock of 63 keeps the buffer from start-up. Another value builds a smaller one, for
  // example 31 for 32 blocks or 256 KiB, so that the device can be larger than the buffer.
  explicit EditorBench(int32_t deviceBytes, uint8_t lastBlock = 63) {
    t.StartUpState();
    if (lastBlock != 63) {
      // The order matters: the allocation goes by lastBlock, and the fill writes to the blocks
      // just allocated.
      t.state.lastBlock = lastBlock;
      AllocateBuffer(t.state);
      FillBuffer(t.state);
    }
    t.state.deviceBytes = deviceBytes;
    // The last address of the device: 32768 bytes end at 0x7FFF, and a device of 1 byte ends at 0.
    t.state.endAddress = deviceBytes - 1;
  }

  // Runs the editor over keys and a final ESC, which must be what ends it.
  void Run(bool edit, const std::vector<TypedKey>& keys) {
    // Everything is queued before the call because the editor runs until ESC without returning in
    // between. An ESC inside keys is allowed only where the editor takes it as a second digit;
    // elsewhere it would end the run early and leave keys pending.
    Queue(t.keyboard, keys);
    t.keyboard.Press(KeyCode::Esc);
    BufferEditor(t.ctx, EditorMode(edit));
    EXPECT_EQ(t.keyboard.Pending(), 0u) << "the editor ended before its last key";
    EXPECT_FALSE(t.keyboard.Exhausted()) << "the editor read past its last key";
  }

  // Maps a buffer index to block and offset: 16144 is block 1, offset 7952. The index must lie in
  // an allocated block, as no check is made here.
  uint8_t& Byte(int32_t index) {
    return (*t.state.DataBuffer[index / kBlockSize])[index % kBlockSize];
  }

  // The cells of the page rows drawn in any colors but the normal ones, as
  // "column,row" runs: "12,3+2" is two cells from column 12 of row 3.
  std::string Highlighted() const {
    std::string runs;
    for (int row = 3; row <= 18; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (t.console.At(column, row).attribute == kNormal) continue;
        int length = 0;
        // The limit of 80 ends a run at the row's edge, so a highlight that continues on the next
        // row counts as a new run.
        while (column + length <= 80 && t.console.At(column + length, row).attribute != kNormal) {
          ++length;
        }
        if (!runs.empty()) runs += ' ';
        runs += std::to_string(column) + "," + std::to_string(row) + "+" + std::to_string(length);
        // Moves to the first cell after the run. The loop's own increment then skips that cell,
        // which is known to be normal or past the row.
        column += length;
      }
    }
    return runs;
  }

  // A fresh platform for each bench, so neither image bytes nor screen cells carry over between
  // cases.
  TestPlatform t;
};

// The screen expected after the keys and the closing ESC. Both addresses are given because
// together they show that the page starts and ends where it should.
struct NavigationCase {
  const char* name;
  bool edit;
  int32_t deviceBytes;
  // Given to EditorBench: 31 allocates 32 blocks, 63 keeps the 64 from start-up.
  uint8_t lastBlock;
  std::vector<TypedKey> keys;
  const char* topAddress;     // page row 0
  const char* bottomAddress;  // page row 15
  const char* highlighted;    // see EditorBench::Highlighted
};

// Judges the position only by what is on the screen. Hex digits start at column 12 + 3 * n, plus
// one from n = 8 on, so byte 8 is at 37 and byte 15 at 58. Characters start at 63 + n. Page row r
// is screen row r + 3.
TEST(BufferEditor, PagesBlocksAndCursorStayWithinTheirBounds) {
  // A block of 8 KiB holds 32 pages of 256 bytes, so its last page starts at offset 0x1F00. Block
  // 2 starts at 0x4000, which puts its last page at 0x5F00. A 32 KiB device has blocks 0 to 3, so
  // F8 stops at 0x6000. With 32 blocks allocated, the last page of block 31 is 0x3E000 + 0x1F00 =
  // 0x3FF00, even though the device goes on to 512 KiB.
  const NavigationCase cases[] = {
      {"entry", true, 32768, 63, {}, "000000", "0000f0", "12,3+2"},
      {"PgDn", true, 32768, 63, {kPgDn}, "000100", "0001f0", "12,3+2"},
      {"PgDn stops at the last page of the block", true, 32768, 63, {40 * kPgDn}, "001f00",
       "001ff0", "12,3+2"},
      {"PgUp at 0 stays", true, 32768, 63, {kPgUp}, "000000", "0000f0", "12,3+2"},
      {"PgUp", true, 32768, 63, {3 * kPgDn, kPgUp}, "000200", "0002f0", "12,3+2"},
      {"End then Home", true, 32768, 63, {kEnd, kHome}, "000000", "0000f0", "12,3+2"},
      {"End", true, 32768, 63, {kEnd}, "001f00", "001ff0", "12,3+2"},
      {"F7 at block 0 keeps the page", true, 32768, 63, {kPgDn, kF7}, "000100", "0001f0",
       "12,3+2"},
      {"F8 then F7 start at page 0", true, 32768, 63, {kPgDn, kF8, kPgDn, kF7}, "000000",
       "0000f0", "12,3+2"},
      {"block 2, last page", true, 32768, 63, {kF8, kF8, kEnd}, "005f00", "005ff0", "12,3+2"},
      {"F8 stops at block 3 for 32 KiB", true, 32768, 63, {5 * kF8}, "006000", "0060f0",
       "12,3+2"},
      {"F8 does nothing for 8 KiB", true, 8192, 63, {kPgDn, kF8}, "000100", "0001f0", "12,3+2"},
      {"F8 stops at block 31 with 32 blocks", true, 524288, 31, {40 * kF8, kEnd}, "03ff00",
       "03fff0", "12,3+2"},
      {"F8 stops at block 63 for 512 KiB", true, 524288, 63, {70 * kF8}, "07e000", "07e0f0",
       "12,3+2"},
      {"device of 1 byte stays on page 0", true, 1, 63, {kPgDn, kEnd, kF8}, "000000", "0000f0",
       "12,3+2"},
      {"End on a 4 KiB device", true, 4096, 63, {kEnd}, "000f00", "000ff0", "12,3+2"},
      {"PgDn stops below a 4 KiB device's end", true, 4096, 63, {20 * kPgDn}, "000f00",
       "000ff0", "12,3+2"},
      {"cursor right into the second half", true, 32768, 63, {8 * kRight}, "000000", "0000f0",
       "37,3+2"},
      {"cursor stops at column 15 and row 15", true, 32768, 63, {20 * kRight, 20 * kDown},
       "000000", "0000f0", "58,18+2"},
      {"cursor at 15,15 stays there after PgDn", true, 32768, 63,
       {15 * kDown, 15 * kRight, kPgDn}, "000100", "0001f0", "58,18+2"},
      {"cursor stops at column 0 and row 0", true, 32768, 63, {kDown, kRight, 3 * kLeft, 3 * kUp},
       "000000", "0000f0", "12,3+2"},
      {"TAB puts the cursor on the character", true, 32768, 63, {kTab}, "000000", "0000f0",
       "63,3+1"},
      {"ASCII cursor at 15,3", true, 32768, 63, {kTab, 15 * kRight, 3 * kDown}, "000000",
       "0000f0", "78,6+1"},
      {"TAB twice is the hex window again", true, 32768, 63, {kTab, kRight, kTab}, "000000",
       "0000f0", "15,3+2"},
      {"display mode has no cursor", false, 32768, 63, {kDown, kRight, kTab, kF9, kF10}, "000000",
       "0000f0", ""},
      {"display mode pages", false, 32768, 63, {kF8, kEnd, kPgUp}, "003e00", "003ef0", ""},
  };
  for (const NavigationCase& c : cases) {
    EditorBench bench(c.deviceBytes, c.lastBlock);
    bench.Run(c.edit, c.keys);
    // The six address digits fill columns 3 to 8. ESC leaves the last page on the screen, so it
    // can still be read after the editor returns.
    EXPECT_EQ(bench.t.Text(3, 3, 6), c.topAddress) << c.name;
    EXPECT_EQ(bench.t.Text(3, 18, 6), c.bottomAddress) << c.name;
    EXPECT_EQ(bench.Highlighted(), c.highlighted) << c.name;
  }
}

struct ByteValue {
  // Counts through the whole buffer, not within a block.
  int32_t index;
  uint8_t value;
};

// One key sequence with the image before and after it. A byte listed in before but not in after is
// expected to be blank again, so an unchanged byte has to appear in both lists.
struct EditCase {
  const char* name;
  bool edit;
  int32_t deviceBytes;
  std::vector<ByteValue> before;  // over a blank image
  std::vector<TypedKey> keys;
  std::vector<ByteValue> after;   // every other byte of the first four blocks stays
};

// Compares the first 32 KiB of the image byte by byte, so a write to a wrong address there is
// caught as well as a wrong value.
TEST(BufferEditor, KeysChangeOnlyTheByteUnderTheCursor) {
  const int32_t k32 = 32768;
  // One step right and one down is index 16 + 1 = 17. F8, End and Down lead to 8192 + 7936 + 16.
  // Where a digit pair is broken off, keys follow that show the editor still works: after 4 and
  // ESC, F10 turns 0x10 into 0x11, so ESC neither stored a digit nor ended the run. F9 and F10
  // stop at 0x00 and 0xFF instead of wrapping.
  const EditCase cases[] = {
      {"F10 on 0xFF stays", true, k32, {}, {kF10}, {}},
      {"F9 on 0x00 stays", true, k32, {{0, 0x00}}, {kF9}, {{0, 0x00}}},
      {"F9 steps down", true, k32, {}, {kF9, kF9}, {{0, 0xFD}}},
      {"F10 steps up", true, k32, {{0, 0x10}}, {kF10}, {{0, 0x11}}},
      {"4 then a", true, k32, {}, {Chr('4'), Chr('a')}, {{0, 0x4A}}},
      {"4 then G stores nothing", true, k32, {},
       {Chr('4'), Chr('G'), kRight, Chr('1'), Chr('2')}, {{1, 0x12}}},
      {"x alone does nothing", true, k32, {}, {Chr('x'), Chr('1'), Chr('2')}, {{0, 0x12}}},
      {"ESC as the second digit does not leave", true, k32, {{0, 0x10}},
       {Chr('4'), kEsc, kF10}, {{0, 0x11}}},
      // F10's second code is 'D', a digit, if it were taken as a character.
      {"an extended second key is used up whole", true, k32, {{0, 0x10}}, {Chr('4'), kF10},
       {{0, 0x10}}},
      {"ASCII a is stored as A", true, k32, {}, {kTab, Chr('a')}, {{0, 0x41}}},
      {"ASCII 1", true, k32, {}, {kTab, Chr('1')}, {{0, 0x31}}},
      {"ASCII code page 437 character", true, k32, {}, {kTab, Chr(0x82), kRight, Chr(0xE1)},
       {{0, 0x82}, {1, 0xE1}}},
      {"ASCII blank", true, k32, {}, {kTab, Chr(' ')}, {{0, 0x20}}},
      {"ASCII control code does nothing", true, k32, {}, {kTab, Chr(0x07)}, {}},
      {"ASCII extended key is no character", true, k32, {}, {kTab, kPgDn, kPgUp}, {}},
      {"cursor addresses the byte", true, k32, {}, {kRight, kDown, Chr('a'), Chr('b')},
       {{17, 0xAB}}},
      {"last byte of the page", true, k32, {}, {20 * kRight, 20 * kDown, Chr('0'), Chr('0')},
       {{255, 0x00}}},
      {"next page", true, k32, {}, {kPgDn, Chr('0'), Chr('1')}, {{256, 0x01}}},
      {"next block", true, k32, {}, {kF8, kEnd, kDown, Chr('0'), Chr('2')},
       {{8192 + 7936 + 16, 0x02}}},
      {"a device of 1 byte edits page 0", true, 1, {}, {kPgDn, kEnd, Chr('1'), Chr('2')},
       {{0, 0x12}}},
      {"display mode changes nothing", false, k32, {{0, 0x10}},
       {kF9, kF10, kDown, kRight, Chr('4'), Chr('a'), kTab, Chr('b'), kF10}, {{0, 0x10}}},
  };
  for (const EditCase& c : cases) {
    EditorBench bench(c.deviceBytes);
    // Written before the run, since the editor has to find these values when it starts.
    for (const ByteValue& b : c.before) bench.Byte(b.index) = b.value;
    bench.Run(c.edit, c.keys);
    // Starts from the blank value 0xFF, so the after list names only the bytes that differ from
    // it.
    std::vector<uint8_t> expected(4 * kBlockSize, 0xFF);
    for (const ByteValue& b : c.after) expected[b.index] = b.value;
    for (int32_t p = 0; p < 4 * kBlockSize; ++p) {
      // ASSERT stops the whole test at the first wrong byte, which avoids thousands of messages
      // from one misplaced fill; the later cases then do not run.
      ASSERT_EQ(bench.Byte(p), expected[p]) << c.name << ": index " << p;
    }
  }
}

TEST(BufferEditor, EditsOnADeviceLargerThanTheBufferStayInside) {
  // A 512 KiB device with only 256 KiB allocated: the address limits of the device alone would let
  // the cursor leave the buffer.
  EditorBench bench(524288, 31);
  // More F8 presses than there are blocks, then the last page and its last cell: 31 * 8192 + 7936
  // + 255 = 262143, which is 0x3FFFF.
  bench.Run(true, {40 * kF8, kEnd, 15 * kDown, 15 * kRight, Chr('0'), Chr('0')});
  EXPECT_EQ(bench.Byte(0x3FFFF), 0x00);  // the buffer's last byte
}

// One row drawn per byte value: its hex digits and its character.
TEST(ShowBufferRows, BytesShowAsHexDigitsAndCharacters) {
  struct Case {
    uint8_t value;
    const char* hex;
    uint8_t character;
  };
  // Takes both sides of each limit: 0x1F is replaced by character 0x16 while 0x20 shows as itself,
  // and 0x7F is replaced while 0x80 shows as itself.
  const Case cases[] = {{0x0A, "0a", 0x16}, {0x7F, "7f", 0x16}, {0x41, "41", 'A'},
                        {0x00, "00", 0x16}, {0x1F, "1f", 0x16}, {0x20, "20", ' '},
                        {0x80, "80", 0x80}, {0xFF, "ff", 0xFF}};
  for (const Case& c : cases) {
    EditorBench bench(32768);
    bench.Byte(2 * 16 + 9) = c.value;  // page row 2, column 9
    ShowBufferRows(bench.t.ctx, 0, 0, 2, -1, false);
    // Byte 9 of page row 2 has its digits at 12 + 27 + 1 = 40 and its character at 63 + 9 = 72,
    // both on screen row 5.
    EXPECT_EQ(bench.t.Text(40, 5, 2), c.hex) << int{c.value};
    EXPECT_EQ(bench.t.console.At(72, 5).character, c.character) << int{c.value};
  }
}

// Calls the drawing routine without the editor. The screen is blank beforehand, so a cell drawn
// outside the requested row would show.
TEST(ShowBufferRows, DrawsOnlyTheRowAskedForAndRestoresTheColors) {
  EditorBench bench(32768);
  // Block 2 at page offset 7936, row 15, gives 16384 + 7936 + 240 = 0x5FF0 on screen row 18.
  // Column 4 with the ASCII cursor highlights the single cell 63 + 4 = 67.
  ShowBufferRows(bench.t.ctx, 2, 7936, 15, 4, true);
  EXPECT_EQ(bench.t.Text(1, 18, 10), "\xBA 005ff0 \xBA");
  EXPECT_EQ(bench.t.Row(17), std::string(80, ' '));
  EXPECT_EQ(bench.Highlighted(), "67,18+1");
  // The cursor cell is drawn in other colors, so the current attribute must be set back or later
  // output would take them over.
  EXPECT_EQ(bench.t.console.Attribute(), kNormal);
}

TEST(ShowBufferRows, DrawsNothingOutsideTheAllocatedBlocks) {
  EditorBench bench(524288, 31);
  // Blocks 0 to 31 exist, so 32 is the first one missing. The highest offset with a full page is
  // 7936; at 7937 the last byte would be offset 8192, one past the block.
  const struct {
    int32_t block, pageOffset;
  } cases[] = {{32, 0}, {63, 0}, {-1, 0}, {0, -256}, {0, 7937}, {31, 8192}};
  for (const auto& c : cases) {
    // Row -1 asks for all sixteen rows, so a missing bounds check would show up on at least one of
    // them.
    ShowBufferRows(bench.t.ctx, c.block, c.pageOffset, -1, -1, false);
    for (int row = 3; row <= 18; ++row) {
      EXPECT_EQ(bench.t.Row(row), std::string(80, ' ')) << c.block << " " << c.pageOffset;
    }
  }
}

struct RedrawCase {
  const char* name;
  bool edit;
  std::vector<TypedKey> keys;
  // For each key read after the first: the page rows drawn since the key before it,
  // "all" for the sixteen.
  std::vector<std::string> redrawn;
};

// Redrawing is made visible by marks: the probe writes a mark into each page row before a key is
// read, and a row the editor draws afterwards has lost it.
TEST(BufferEditor, EachKeyRedrawsOnlyItsRows) {
  // Every key sent, except the closing ESC, has one entry. A first hex digit gives an empty entry
  // because nothing is drawn until the second one arrives.
  const RedrawCase cases[] = {
      {"Down redraws the row left and the new row", true, {kDown}, {"0 1"}},
      {"Up redraws the row left and the new row", true, {kDown, kUp}, {"0 1", "0 1"}},
      {"Up at row 0", true, {kUp}, {"0"}},
      {"Right", true, {kRight}, {"0"}},
      {"F10", true, {kF10}, {"0"}},
      {"PgDn", true, {kPgDn}, {"all"}},
      {"PgUp at 0 still redraws the page", true, {kPgUp}, {"all"}},
      {"F7 at block 0", true, {kF7}, {"0"}},
      {"F8", true, {kF8}, {"all"}},
      {"the first digit is not echoed", true, {Chr('4'), Chr('a')}, {"", "0"}},
      {"TAB", true, {kTab}, {"0"}},
      {"display mode Down", false, {kDown}, {"0"}},
  };
  for (const RedrawCase& c : cases) {
    EditorBench bench(32768);
    std::vector<std::string> redrawn;
    Console& console = bench.t.console;
    // Marks column 2 of every page row (a blank in a drawn row) and reports the rows
    // whose mark is gone.
    auto probe = [&console, &redrawn]() {
      std::string rows;
      int count = 0;
      for (int r = 0; r < 16; ++r) {
        // A mark still in place means this row was not drawn since the last key.
        if (console.At(2, r + 3).character == '#') continue;
        rows += (rows.empty() ? "" : " ") + std::to_string(r);
        ++count;
      }
      redrawn.push_back(count == 16 ? "all" : rows);
      // All rows are marked again after the report, so that the next one covers a single key.
      for (int r = 0; r < 16; ++r) {
        console.MoveCursor(2, r + 3);
        console.WriteChar('#');
      }
    };
    // The probe holds references to console and redrawn, so both have to live until the editor
    // returns.
    ProbingKeyboard keyboard(bench.t.keyboard, probe);
    // EditorBench::Run would use the platform's own context and bypass the probe, so the context
    // is built here and ESC is queued by hand.
    Context ctx{bench.t.state, console, keyboard, bench.t.clock, bench.t.clock,
                bench.t.tone, bench.t.memory, *bench.t.files, *bench.t.port,
                bench.t.signals, bench.t.questions};
    Queue(bench.t.keyboard, c.keys);
    bench.t.keyboard.Press(KeyCode::Esc);
    BufferEditor(ctx, EditorMode(c.edit));
    // ASSERT, not EXPECT, because front() on an empty vector is undefined.
    ASSERT_FALSE(redrawn.empty()) << c.name;
    EXPECT_EQ(redrawn.front(), "all") << c.name;
    // The first report comes from before any mark was written and belongs to no key. Without it
    // the list lines up with the keys one to one.
    redrawn.erase(redrawn.begin());
    EXPECT_EQ(redrawn, c.redrawn) << c.name;
  }
}

// The screen as text, each row without its trailing blanks.
std::string ScreenDump(const Console& console) {
  std::string dump;
  for (int row = 1; row <= Console::kRows; ++row) {
    // Turned into UTF-8 so that frames and symbols compare equal to the characters typed in the
    // expected text.
    std::string line = ScreenRowUtf8(console, row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line + "\n";
  }
  return dump;
}

TEST(BufferEditor, EditScreen) {
  EditorBench bench(32768);
  // Printable characters on rows 0 to 5, control codes on row 6, letters after.
  for (int p = 0; p < 256; ++p) {
    // Index 0 to 95 gives 0x20 to 0x7F, 96 to 111 gives 0x00 to 0x0F, and the rest runs through
    // the alphabet: 112 % 26 is 8, so row 7 starts with 'I', 0x49.
    bench.Byte(p) = static_cast<uint8_t>(p < 96 ? 0x20 + p : p < 112 ? p - 96 : 'A' + p % 26);
  }
  // No keys but the closing ESC, so the dump shows the screen as it was drawn on entry.
  bench.Run(true, {});
  // The dump starts after the literal's first line end.
  const char* expected = R"golden(
 Address +  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F        ASCII
╔════════╦══════════════════════════════════════════════════╦══════════════════╗
║ 000000 ║ 20 21 22 23 24 25 26 27  28 29 2a 2b 2c 2d 2e 2f ║  !"#$%&'()*+,-./ ║
║ 000010 ║ 30 31 32 33 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f ║ 0123456789:;<=>? ║
║ 000020 ║ 40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f ║ @ABCDEFGHIJKLMNO ║
║ 000030 ║ 50 51 52 53 54 55 56 57  58 59 5a 5b 5c 5d 5e 5f ║ PQRSTUVWXYZ[\]^_ ║
║ 000040 ║ 60 61 62 63 64 65 66 67  68 69 6a 6b 6c 6d 6e 6f ║ `abcdefghijklmno ║
║ 000050 ║ 70 71 72 73 74 75 76 77  78 79 7a 7b 7c 7d 7e 7f ║ pqrstuvwxyz{|}~▬ ║
║ 000060 ║ 00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f ║ ▬▬▬▬▬▬▬▬▬▬▬▬▬▬▬▬ ║
║ 000070 ║ 49 4a 4b 4c 4d 4e 4f 50  51 52 53 54 55 56 57 58 ║ IJKLMNOPQRSTUVWX ║
║ 000080 ║ 59 5a 41 42 43 44 45 46  47 48 49 4a 4b 4c 4d 4e ║ YZABCDEFGHIJKLMN ║
║ 000090 ║ 4f 50 51 52 53 54 55 56  57 58 59 5a 41 42 43 44 ║ OPQRSTUVWXYZABCD ║
║ 0000a0 ║ 45 46 47 48 49 4a 4b 4c  4d 4e 4f 50 51 52 53 54 ║ EFGHIJKLMNOPQRST ║
║ 0000b0 ║ 55 56 57 58 59 5a 41 42  43 44 45 46 47 48 49 4a ║ UVWXYZABCDEFGHIJ ║
║ 0000c0 ║ 4b 4c 4d 4e 4f 50 51 52  53 54 55 56 57 58 59 5a ║ KLMNOPQRSTUVWXYZ ║
║ 0000d0 ║ 41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50 ║ ABCDEFGHIJKLMNOP ║
║ 0000e0 ║ 51 52 53 54 55 56 57 58  59 5a 41 42 43 44 45 46 ║ QRSTUVWXYZABCDEF ║
║ 0000f0 ║ 47 48 49 4a 4b 4c 4d 4e  4f 50 51 52 53 54 55 56 ║ GHIJKLMNOPQRSTUV ║
╚════════╩══════════════════════════════════════════════════╩══════════════════╝
 Arrow keys : Move cursor
 PgUp/PgDn  : Change page address
 F7/F8      : Block Address Up/Down
 F9/F10     : Change value of byte      For Hex window   : Enter two hex digits
 TAB        : Toggle HEX/ASCII view     For ASCII window : Press any ASCII key
 ESC        : Exit to main menu
)golden";
  EXPECT_EQ(ScreenDump(bench.t.console), expected + 1);
}

TEST(BufferEditor, DisplayModeHelpLines) {
  EditorBench bench(32768);
  bench.Run(false, {});
  // The blanks fill the row to 80 columns, 33 + 47 here, so leftover text to the right of the help
  // line would fail too.
  EXPECT_EQ(bench.t.Row(20), std::string(" PgUp/PgDn  : Change page address").append(47, ' '));
  EXPECT_EQ(bench.t.Row(21), std::string(" F7/F8      : Block Address Up/Down").append(45, ' '));
  EXPECT_EQ(bench.t.Row(22), std::string(" ESC        : Exit to main menu").append(49, ' '));
  // The edit mode has help lines down to row 25; in display mode these rows must stay empty.
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(bench.t.Row(row), std::string(80, ' '));
}

TEST(BufferEditor, ColorsOfTheScreen) {
  EditorBench bench(32768);
  // One step right puts the cursor on columns 15 and 16, so 14 and 17 can be checked as its normal
  // neighbors, and 64 as the character that belongs to the same byte.
  bench.Run(true, {kRight});
  const struct {
    int column, row;
    uint8_t attribute;
  } cells[] = {
      {1, 1, 0x1B},  {72, 1, 0x1B},  {73, 1, 0x1F},   // heading: entry 4 on entry 2
      {1, 2, 0x1F},  {80, 19, 0x1F},                  // frames: entry 0
      {1, 3, 0x1F},  {14, 3, 0x1F},  {15, 3, 0x7F},   // the cursor: entry 1 on entry 3
      {16, 3, 0x7F}, {17, 3, 0x1F},  {64, 3, 0x1F},   // its blanks and character: normal
      {1, 20, 0x1E},  {31, 25, 0x1E},  {32, 25, 0x1F},  // help lines: entry 5
  };
  for (const auto& c : cells) {
    EXPECT_EQ(bench.t.console.At(c.column, c.row).attribute, c.attribute)
        << c.column << "," << c.row;
  }
}

}  // namespace
