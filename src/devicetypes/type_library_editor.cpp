// The type library editor. It works on the in-memory TypeLibrary in place; only S
// writes the file. It draws through the console and the screen primitives alone.
// Records from files made elsewhere may hold values the editor never produces: they
// are shown without reading outside a table or a cell, and kept as they are until
// the operator changes them.
#include "devicetypes/type_library_editor.h"

#include <algorithm>
#include <string>

#include "devicetypes/type_library.h"
#include "screen/field_editor.h"
#include "screen/screen_primitives.h"
#include "platform/letter_case.h"
#include "core/hex_string.h"

namespace {

constexpr int kPageRows = 15;
constexpr int kFirstEntryLine = 3;
constexpr int kColumnCount = 9;

enum class Field { Description, Size, Pulse, Vcc, Retry, Final, Algorithm, Manufacturer, Device };

// The highest algorithm byte + and - step to; the bytes above name no algorithm.
constexpr int kLastKnownAlgorithm = static_cast<int>(Algorithm::MultipleVerify);

// One column of an entry row: the separator written before its cell, the cell, and
// the bounds that + and - keep its value to.
struct Column {
  Field field;
  const char* separator;
  int width;
  int low, high;
};

constexpr Column kColumns[kColumnCount] = {
    {Field::Description, "\xBA", 37, 0, 0},    // cells 2..38
    {Field::Size, "\xBA", 4, kFirstSizeCode, kLastSizeCode},  // 40..43
    {Field::Pulse, "\xBA", 4, 0, 99},          // 45..48
    {Field::Vcc, " \xBA", 2, 5, 6},            // 51..52
    {Field::Retry, " \xBA", 4, 0, 99},         // 55..58
    {Field::Final, " \xBA", 4, 0, 99},         // 61..64
    {Field::Algorithm, " \xBA", 2, 0, kLastKnownAlgorithm},  // 67..68
    {Field::Manufacturer, " \xBA", 3, 0, 255}, // 71..73
    {Field::Device, " \xBA", 3, 0, 255},       // 76..78
};
constexpr const char* kRowEnd = " \xBA";  // 79..80

// Widths of the border's horizontal runs, one per cell, between the corners and tees.
constexpr int kBorderRuns[kColumnCount] = {37, 4, 5, 3, 5, 5, 3, 4, 4};

constexpr const char* kHeader =
    "         Device Description            Size Pulse Vcc Retry Final Alg Manf Devc";
constexpr const char* kHelpLines[] = {
    "      Use arrow keys and PgUp/PgDn to scroll cursor",
    "",
    "    S - Save Type Library         ENTER - Select device and exit",
    "    A - Add a new device type       ESC - Exit without selecting",
    "    E - Edit description            +/- - Change numeric value",
};
constexpr int kFirstHelpLine = 19;

// Where the cursor stands: the page's first entry, the row within the page, the column.
struct EditorCursor {
  int cursorRow = 1;
  int cursorColumn = 1;
  int topEntry = 1;
  int Entry() const { return topEntry + cursorRow - 1; }
};

// The stored value behind a numeric column (the description has none).
int FieldValue(const DeviceType& type, Field field) {
  switch (field) {
    case Field::Description: return 0;
    case Field::Size: return type.sizeCode;
    case Field::Pulse: return PulseWidth(type);
    case Field::Vcc: return type.vccVolts;
    case Field::Retry: return type.pulseRetries;
    case Field::Final: return type.finalPulseFactor;
    case Field::Algorithm: return type.algorithm;
    case Field::Manufacturer: return type.manufacturerId;
    case Field::Device: return type.deviceId;
  }
  return 0;
}

// Stores a value that Stepped kept within the field's width.
void SetFieldValue(DeviceType& type, Field field, int value) {
  auto byte = static_cast<uint8_t>(value);
  switch (field) {
    case Field::Description: return;
    case Field::Size: type.sizeCode = byte; return;
    case Field::Pulse: SetPulseWidth(type, static_cast<uint16_t>(value)); return;
    case Field::Vcc: type.vccVolts = byte; return;
    case Field::Retry: type.pulseRetries = byte; return;
    case Field::Final: type.finalPulseFactor = byte; return;
    case Field::Algorithm: type.algorithm = byte; return;
    case Field::Manufacturer: type.manufacturerId = byte; return;
    case Field::Device: type.deviceId = byte; return;
  }
}

// One step of + (up) or -: add 1 while below high, subtract 1 while above low. A value
// outside the bounds (from a file made elsewhere) moves by the same rule, so it comes
// back one step at a time from above with - and from below with +. Vcc offers only
// its two values: 5 becomes 6, 6 becomes 5, any other value stays.
int Stepped(const Column& column, int value, bool up) {
  if (column.field == Field::Vcc) {
    if (up) return value == column.low ? column.high : value;
    return value == column.high ? column.low : value;
  }
  if (up) return value < column.high ? value + 1 : value;
  return value > column.low ? value - 1 : value;
}

std::string RightAligned(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A decimal number right-aligned in its cell; one too wide for the cell shows as
// question marks rather than pushing the rest of the row aside.
std::string NumberCell(int value, int width) {
  std::string digits = std::to_string(value);
  return static_cast<int>(digits.size()) > width ? std::string(width, '?')
                                                 : RightAligned(digits, width);
}

// The text of one cell; an entry beyond the library (nullptr) shows blanks.
std::string CellText(const ProgramState& s, const DeviceType* type, const Column& column) {
  if (type == nullptr) return std::string(column.width, ' ');
  int value = FieldValue(*type, column.field);
  switch (column.field) {
    case Field::Description: return RightAligned(Description(*type), column.width);
    case Field::Size:
      // The name table's entry (empty below 13); "??" only past the table's end.
      return RightAligned(type->sizeCode < s.sizeNames.size() ? s.sizeNames[type->sizeCode] : "??",
                          column.width);
    case Field::Pulse: return value == 0 ? " 0.1" : NumberCell(value, column.width);
    case Field::Vcc:
    case Field::Retry:
    case Field::Final:
    case Field::Algorithm: return NumberCell(value, column.width);
    case Field::Manufacturer:
    case Field::Device: return " " + HexString(value, 2);
  }
  return std::string(column.width, ' ');
}

// One entry row on its screen line, the cursor's cell in the highlight colors.
void DrawRow(Context& ctx, const EditorCursor& cursor, int row) {
  const ProgramState& s = ctx.state;
  const auto& scheme = s.ColorScheme;
  int entry = cursor.topEntry + row - 1;
  const DeviceType* type =
      (entry <= s.typeCount && entry < kTypeLibrarySlots) ? &s.TypeLibrary[entry] : nullptr;
  ctx.console.MoveCursor(1, kFirstEntryLine + row - 1);
  for (int i = 0; i < kColumnCount; ++i) {
    SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
    ctx.console.Write(kColumns[i].separator);
    if (row == cursor.cursorRow && i + 1 == cursor.cursorColumn) {
      SetColors(ctx, scheme[ColorRole::Highlight], scheme[ColorRole::HighlightBackground]);
    }
    ctx.console.Write(CellText(s, type, kColumns[i]));
  }
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  ctx.console.Write(kRowEnd);
}

// A full-width border line: corner, runs of the double horizontal joined by tees, corner.
std::string Border(uint8_t left, uint8_t tee, uint8_t right) {
  std::string line(1, static_cast<char>(left));
  for (int i = 0; i < kColumnCount; ++i) {
    if (i > 0) line += static_cast<char>(tee);
    line += RepeatChar(0xCD, static_cast<uint8_t>(kBorderRuns[i]));
  }
  return line + static_cast<char>(right);
}

// The parts of the screen drawn once per entry: header, borders and help lines.
void DrawFrame(Context& ctx) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  ctx.console.ClearScreen();
  ctx.console.SetForeground(scheme[ColorRole::Title]);
  WriteAt(ctx, 1, 1, kHeader);
  ctx.console.SetForeground(scheme[ColorRole::Normal]);
  WriteAt(ctx, 1, 2, Border(0xC9, 0xCB, 0xBB));
  WriteAt(ctx, 1, kFirstEntryLine + kPageRows, Border(0xC8, 0xCA, 0xBC));
  ctx.console.SetForeground(scheme[ColorRole::Frame]);
  int line = kFirstHelpLine;
  for (const char* help : kHelpLines) WriteAt(ctx, 1, line++, help);
  ctx.console.SetForeground(scheme[ColorRole::Normal]);
}

// The arrow and page keys; every other extended key does nothing.
void Navigate(EditorCursor& cursor, uint8_t secondCode, int typeCount) {
  switch (secondCode) {
    case ExtendedKey::Up:
      if (cursor.cursorRow > 1) --cursor.cursorRow;
      break;
    case ExtendedKey::Down:
      if (cursor.cursorRow < kPageRows && cursor.Entry() < typeCount) ++cursor.cursorRow;
      break;
    case ExtendedKey::PgUp:
      if (cursor.topEntry > 1) cursor.topEntry = std::max(1, cursor.topEntry - kPageRows);
      break;
    case ExtendedKey::PgDn:
      if (cursor.topEntry + kPageRows - 1 < typeCount) {
        cursor.topEntry += kPageRows;
        cursor.cursorRow = 1;
      }
      break;
    case ExtendedKey::Right:
      if (cursor.cursorColumn < kColumnCount) ++cursor.cursorColumn;
      break;
    case ExtendedKey::Left:
      if (cursor.cursorColumn > 1) --cursor.cursorColumn;
      break;
    default:
      break;
  }
}

void ChangeField(Context& ctx, const EditorCursor& cursor, bool up) {
  DeviceType& type = ctx.state.TypeLibrary[cursor.Entry()];
  const Column& column = kColumns[cursor.cursorColumn - 1];
  if (column.field == Field::Description) return;
  int value = FieldValue(type, column.field);
  SetFieldValue(type, column.field, Stepped(column, value, up));
}

// The description field: over the row's first cells, any character from the blank up.
constexpr int kDescriptionBlankWidth = 31;
constexpr size_t kDescriptionLength = 35;
bool IsDescriptionCharacter(uint8_t code) { return code >= 32; }

// Types a new description in place over the cursor's row. False when ESC ends it,
// which leaves the editor too; ENTER stores the text.
bool EnterDescription(Context& ctx, const EditorCursor& cursor) {
  DeviceType& type = ctx.state.TypeLibrary[cursor.Entry()];
  const TextField field{2,     kFirstEntryLine + cursor.cursorRow - 1,
                        kDescriptionBlankWidth, kDescriptionLength,
                        IsDescriptionCharacter, false,
                        ColorRole::Normal,      ColorRole::Background};
  std::string text = Description(type);
  if (!EditTextField(ctx, field, text)) return false;
  // An unchanged text leaves the record's bytes exactly as they were.
  if (text != Description(type)) SetDescription(type, text);
  return true;
}

void AddType(Context& ctx) {
  ProgramState& s = ctx.state;
  if (s.typeCount >= kMaxDeviceTypes) {
    ShowMessage(ctx, "Maximum number of types reached.");
    return;
  }
  DeviceType& type = s.TypeLibrary[++s.typeCount];
  type = DeviceType{};
  SetDescription(type, "No Description");
  type.sizeCode = 14;
  SetPulseWidth(type, 1);
  type.vccVolts = 5;
  type.pulseRetries = 10;
}

// ENTER: selects the entry under the cursor; false (and nothing done) when the
// library is empty.
bool SelectUnderCursor(Context& ctx, const EditorCursor& cursor) {
  if (ctx.state.typeCount <= 0 || cursor.Entry() > ctx.state.typeCount) return false;
  SelectDeviceType(ctx, static_cast<int16_t>(cursor.Entry()));
  ctx.state.lastMessage = "New device type selected";
  return true;
}

// Acts on one plain key; false when the key leaves the editor.
bool ActOnKey(Context& ctx, const EditorCursor& cursor, uint8_t key) {
  switch (key) {
    case '+': ChangeField(ctx, cursor, true); return true;
    case '-': ChangeField(ctx, cursor, false); return true;
    case 'E': return EnterDescription(ctx, cursor);
    case 'A': AddType(ctx); return true;
    case 'S': SaveTypeLibrary(ctx); return true;
    case KeyCode::Enter: return !SelectUnderCursor(ctx, cursor);
    case KeyCode::Esc: return false;
    default: return true;
  }
}

}  // namespace

void TypeLibraryEditor(Context& ctx) {
  EditorCursor cursor;
  DrawFrame(ctx);
  for (;;) {
    for (int row = 1; row <= kPageRows; ++row) DrawRow(ctx, cursor, row);
    const Key key = ctx.keyboard.ReadKey();
    if (key.extended) {
      Navigate(cursor, key.code, ctx.state.typeCount);
    } else if (!ActOnKey(ctx, cursor, UpCase(key.code))) {
      return;
    }
  }
}
