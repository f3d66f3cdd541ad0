// The buffer editor and display: the screen frame, the page rows and the key loop.
// Reads and writes the memory image only inside blocks 0..lastBlock, whatever size the
// selected device has.
#include "buffer/buffer_editor.h"

#include <algorithm>
#include <string>

#include "buffer/data_buffer.h"
#include "buffer/parse_hex.h"
#include "screen/screen_primitives.h"
#include "platform/letter_case.h"
#include "core/hex_string.h"

namespace {

constexpr int kRowBytes = 16;
constexpr int kPageRows = 16;
constexpr int32_t kPageBytes = kRowBytes * kPageRows;
constexpr int32_t kLastPageOffset = kBlockSize - kPageBytes;  // 7936
constexpr int kFirstPageScreenRow = 3;
constexpr int kCharacterColumn = 63;  // screen column of byte 0 as a character

constexpr char kHeading[] =
    " Address +  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F        ASCII";

struct HelpLine {
  int row;
  const char* text;
};

constexpr HelpLine kEditHelp[] = {
    {20, " Arrow keys : Move cursor"},
    {21, " PgUp/PgDn  : Change page address"},
    {22, " F7/F8      : Block Address Up/Down"},
    {23, " F9/F10     : Change value of byte      For Hex window   : Enter two hex digits"},
    {24, " TAB        : Toggle HEX/ASCII view     For ASCII window : Press any ASCII key"},
    {25, " ESC        : Exit to main menu"},
};

constexpr HelpLine kDisplayHelp[] = {
    {20, " PgUp/PgDn  : Change page address"},
    {21, " F7/F8      : Block Address Up/Down"},
    {22, " ESC        : Exit to main menu"},
};

// The editor's state for one call; nothing of it survives the call.
struct EditorState {
  bool edit;
  int highestBlock;
  int block = 0;
  int32_t pageOffset = 0;
  int cursorRow = 0;
  int cursorColumn = 0;  // -1 in display mode: no cursor
  bool asciiWindow = false;
};

// The bytes of an allocated block, or nullptr for a block that does not exist.
uint8_t* BlockBytes(ProgramState& state, int32_t block) {
  if (block < 0 || block > state.lastBlock || !state.DataBuffer[block]) return nullptr;
  return state.DataBuffer[block]->data();
}

// The last block the editor may show: the device's last, never above lastBlock or
// below 0.
int HighestBlock(const ProgramState& state) {
  int highest = std::min<int>(state.deviceBytes / kBlockSize - 1, state.lastBlock);
  return std::max(highest, 0);
}

// Screen column of the first hexadecimal digit of byte column c.
int HexColumn(int c) { return c < 8 ? 12 + 3 * c : 37 + 3 * (c - 8); }

// The 80 characters of one page row: frame, address, hexadecimal and character columns.
std::string PageRowText(int32_t address, const uint8_t* bytes) {
  std::string text = "\xBA " + HexString(address, 6) + " \xBA";
  for (int c = 0; c < kRowBytes; ++c) {
    text += (c == 8) ? "  " : " ";
    text += HexString(bytes[c], 2);
  }
  text += " \xBA ";
  for (int c = 0; c < kRowBytes; ++c) {
    uint8_t b = bytes[c];
    text += static_cast<char>((b < 0x20 || b == 0x7F) ? 0x16 : b);
  }
  text += " \xBA";
  return text;
}

// Writes one page row, the cell of highlightColumn (if any) in the highlight colors.
void WritePageRow(Context& ctx, int screenRow, const std::string& text, int highlightColumn,
                  bool asciiWindow) {
  const auto& scheme = ctx.state.ColorScheme;
  if (highlightColumn < 0 || highlightColumn >= kRowBytes) {
    WriteAt(ctx, 1, screenRow, text);
    return;
  }
  int start = asciiWindow ? kCharacterColumn + highlightColumn : HexColumn(highlightColumn);
  size_t length = asciiWindow ? 1 : 2;
  WriteAt(ctx, 1, screenRow, std::string_view(text).substr(0, start - 1));
  SetColors(ctx, scheme[ColorRole::Highlight], scheme[ColorRole::HighlightBackground]);
  ctx.console.Write(std::string_view(text).substr(start - 1, length));
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  ctx.console.Write(std::string_view(text).substr(start - 1 + length));
}

// The heading, the two frame rows and the help lines of the mode, on a cleared screen.
void DrawEditorFrame(Context& ctx, bool edit) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  ctx.console.ClearScreen();
  SetColors(ctx, scheme[ColorRole::Title], scheme[ColorRole::Background]);
  WriteAt(ctx, 1, 1, kHeading);
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  std::string top = "\xC9" + RepeatChar(0xCD, 8) + "\xCB" + RepeatChar(0xCD, 50) + "\xCB" +
                    RepeatChar(0xCD, 18) + "\xBB";
  std::string bottom = "\xC8" + RepeatChar(0xCD, 8) + "\xCA" + RepeatChar(0xCD, 50) + "\xCA" +
                       RepeatChar(0xCD, 18) + "\xBC";
  WriteAt(ctx, 1, 2, top);
  WriteAt(ctx, 1, 19, bottom);
  SetColors(ctx, scheme[ColorRole::Frame], scheme[ColorRole::Background]);
  if (edit) {
    for (const HelpLine& line : kEditHelp) WriteAt(ctx, 1, line.row, line.text);
  } else {
    for (const HelpLine& line : kDisplayHelp) WriteAt(ctx, 1, line.row, line.text);
  }
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
}

// Moves to a new page (or block) and redraws all sixteen rows without a cursor.
void ShowPage(Context& ctx, EditorState& e, int32_t pageOffset) {
  e.pageOffset = pageOffset;
  ShowBufferRows(ctx, e.block, e.pageOffset, -1, -1, false);
}

// A page offset brought inside a device smaller than one block: the last page that
// starts below deviceBytes, and never below 0.
int32_t LimitToDevice(const ProgramState& state, int32_t pageOffset) {
  if (pageOffset >= state.deviceBytes) pageOffset = state.deviceBytes - kPageBytes;
  return std::max<int32_t>(pageOffset, 0);
}

// The byte under the cursor, or nullptr when its block does not exist.
uint8_t* CursorByte(Context& ctx, const EditorState& e) {
  uint8_t* block = BlockBytes(ctx.state, e.block);
  if (!block) return nullptr;
  return block + e.pageOffset + kRowBytes * e.cursorRow + e.cursorColumn;
}

// Adds delta to the byte under the cursor, staying within 0x00..0xFF.
void StepCursorByte(Context& ctx, const EditorState& e, int delta) {
  uint8_t* byte = CursorByte(ctx, e);
  if (byte) *byte = static_cast<uint8_t>(std::clamp(*byte + delta, 0x00, 0xFF));
}

// The edit-mode keys among the extended ones: cursor moves and F9/F10.
void HandleCursorKey(Context& ctx, EditorState& e, uint8_t code) {
  switch (code) {
    case ExtendedKey::Up:
      if (e.cursorRow == 0) return;
      --e.cursorRow;
      ShowBufferRows(ctx, e.block, e.pageOffset, static_cast<int16_t>(e.cursorRow + 1), -1, false);
      return;
    case ExtendedKey::Down:
      if (e.cursorRow == kPageRows - 1) return;
      ++e.cursorRow;
      ShowBufferRows(ctx, e.block, e.pageOffset, static_cast<int16_t>(e.cursorRow - 1), -1, false);
      return;
    case ExtendedKey::Left: e.cursorColumn = std::max(e.cursorColumn - 1, 0); return;
    case ExtendedKey::Right: e.cursorColumn = std::min(e.cursorColumn + 1, kRowBytes - 1); return;
    case ExtendedKey::F9: StepCursorByte(ctx, e, -1); return;
    case ExtendedKey::F10: StepCursorByte(ctx, e, +1); return;
    default: return;
  }
}

// An extended key, taken whole: paging and block keys in both modes, the rest in edit
// mode only.
void HandleExtendedKey(Context& ctx, EditorState& e, uint8_t code) {
  const ProgramState& s = ctx.state;
  switch (code) {
    case ExtendedKey::PgUp:
      ShowPage(ctx, e, std::max<int32_t>(e.pageOffset - kPageBytes, 0));
      return;
    case ExtendedKey::PgDn:
      ShowPage(ctx, e, LimitToDevice(s, std::min(e.pageOffset + kPageBytes, kLastPageOffset)));
      return;
    case ExtendedKey::Home: ShowPage(ctx, e, 0); return;
    case ExtendedKey::End: ShowPage(ctx, e, LimitToDevice(s, kLastPageOffset)); return;
    case ExtendedKey::F7:
      if (e.block == 0) return;
      --e.block;
      ShowPage(ctx, e, 0);
      return;
    case ExtendedKey::F8:
      if (e.block >= e.highestBlock) return;
      ++e.block;
      ShowPage(ctx, e, 0);
      return;
    default:
      if (e.edit) HandleCursorKey(ctx, e, code);
      return;
  }
}

// The two-digit entry of the hexadecimal window: the first digit is in hand, the second
// is read at once with nothing echoed. Anything but two digits is dropped, and an
// extended second key is used up whole.
void EnterHexByte(Context& ctx, const EditorState& e, uint8_t firstKey) {
  uint8_t high = UpCase(firstKey);
  if (!IsHexDigit(high)) return;
  const Key second = ctx.keyboard.ReadKey();
  if (second.extended) return;
  uint8_t low = UpCase(second.code);
  if (!IsHexDigit(low)) return;
  const char digits[] = {static_cast<char>(high), static_cast<char>(low)};
  uint8_t* byte = CursorByte(ctx, e);
  if (byte) *byte = static_cast<uint8_t>(ParseHex(std::string_view(digits, 2)));
}

// A character key of code 32..255 in edit mode: stored as typed (a to z as capitals) in
// the ASCII window, the start of a two-digit entry in the hexadecimal window.
void HandleCharacterKey(Context& ctx, const EditorState& e, uint8_t key) {
  if (!e.edit || key < 0x20) return;
  if (!e.asciiWindow) {
    EnterHexByte(ctx, e, key);
    return;
  }
  uint8_t* byte = CursorByte(ctx, e);
  if (byte) *byte = UpCase(key);
}

}  // namespace

void ShowBufferRows(Context& ctx, int32_t blockIndex, int32_t pageOffset, int16_t onlyRow,
                    int16_t highlightColumn, bool asciiWindow) {
  const uint8_t* block = BlockBytes(ctx.state, blockIndex);
  if (!block || pageOffset < 0 || pageOffset > kLastPageOffset) return;
  for (int r = 0; r < kPageRows; ++r) {
    if (onlyRow != -1 && onlyRow != r) continue;
    int32_t offset = pageOffset + kRowBytes * r;
    std::string text = PageRowText(blockIndex * kBlockSize + offset, block + offset);
    WritePageRow(ctx, kFirstPageScreenRow + r, text, highlightColumn, asciiWindow);
  }
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
}

void BufferEditor(Context& ctx, BufferEditorMode mode) {
  const bool edit = mode == BufferEditorMode::EditImage;
  EditorState e{edit, HighestBlock(ctx.state)};
  if (!edit) e.cursorColumn = -1;
  DrawEditorFrame(ctx, edit);
  ShowBufferRows(ctx, e.block, e.pageOffset, -1, -1, false);
  for (;;) {
    ShowBufferRows(ctx, e.block, e.pageOffset, static_cast<int16_t>(e.cursorRow),
                   static_cast<int16_t>(e.cursorColumn), e.asciiWindow);
    const Key key = ctx.keyboard.ReadKey();
    if (key.extended) {
      HandleExtendedKey(ctx, e, key.code);
    } else if (key.code == KeyCode::Esc) {
      return;
    } else if (key.code == KeyCode::Tab) {
      e.asciiWindow = !e.asciiWindow;
    } else {
      HandleCharacterKey(ctx, e, key.code);
    }
  }
}
