// The mirror terminal: a grid of what was sent, its bounds checks, and the comparison
// with the console through the same character and color tables the renderer uses.
#include "fuzz/terminal_mirror.h"

#include <algorithm>

#include "platform/cp437.h"

// Blanks the cells but keeps the cursor and any recorded fault, so a clear can't hide an earlier
// write outside the terminal.
void TerminalMirror::Clear() {
  sent_ = true;
  cells_.fill(MirroredCell{});
  // Marks each row as written, so the next check compares even rows the console hasn't changed.
  rowsWritten_ = ~0u;
}

// Columns and rows count from 0: in 80 columns, a text of 5 fits at column 75 (75 + 5 = 80) but
// not at 76.
bool TerminalMirror::Inside(int column, int row, int width) const {
  return column >= 0 && row >= 0 && row < size.rows && column + width <= size.columns;
}

void TerminalMirror::NoteOutside(const char* what, int column, int row) {
  if (!outOfBounds_.empty()) return;
  outOfBounds_ = std::string(what) + " at column " + std::to_string(column) + ", row " +
                 std::to_string(row) + " of a " + std::to_string(size.columns) + " x " +
                 std::to_string(size.rows) + " terminal";
}

void TerminalMirror::PutCell(int column, int row, char32_t character,
                             const TerminalStyle& style) {
  sent_ = true;
  if (!Inside(column, row, 1)) return NoteOutside("a cell", column, row);
  // A larger terminal may get cells past the console's area; they are bounds-checked but not kept.
  // Within it, column 79 of row 24 is index 24 * 80 + 79 = 1999, the last one.
  if (column < Console::kColumns && row < Console::kRows) {
    cells_[row * Console::kColumns + column] = {character, style};
    rowsWritten_ |= 1u << row;
  }
}

// Only the bounds are checked, at one column per byte; the text never reaches cells_, so
// CheckMatches doesn't see it.
void TerminalMirror::PutText(int column, int row, std::string_view text) {
  sent_ = true;
  if (!Inside(column, row, static_cast<int>(text.size()))) NoteOutside("text", column, row);
}

void TerminalMirror::PlaceCursor(int column, int row, bool visible) {
  sent_ = true;
  // A terminal with no columns or no rows has no place for a cursor, so that isn't reported.
  if (!Inside(column, row, 1) && size.columns > 0 && size.rows > 0) {
    NoteOutside("the cursor", column, row);
  }
  cursorColumn_ = column;
  cursorRow_ = row;
  cursorVisible_ = visible;
}

std::string TerminalMirror::CheckRow(const Console& console, int row) const {
  for (int column = 0; column < Console::kColumns; ++column) {
    // The console counts from 1, the mirror from 0.
    const Cell& cell = console.At(column + 1, row + 1);
    const MirroredCell& shown = cells_[row * Console::kColumns + column];
    if (shown.character != Cp437ToUnicode(cell.character) ||
        !(shown.style == StyleForAttribute(cell.attribute, Depth()))) {
      return "the terminal shows another cell at column " + std::to_string(column + 1) +
             ", row " + std::to_string(row + 1);
    }
  }
  return "";
}

std::string TerminalMirror::CheckMatches(const Console& console) {
  // Every change of a cell or of the cursor moves the console's version on.
  if (haveMatched_ && !sent_ && console.Version() == matchedVersion_) return "";
  for (int row = 0; row < Console::kRows; ++row) {
    bool unchanged = haveMatched_ && !(rowsWritten_ & (1u << row)) &&
                     console.RowVersion(row + 1) <= matchedVersion_;
    if (unchanged) continue;
    std::string broken = CheckRow(console, row);
    // Returning here leaves the match state alone, so the next call compares this row again.
    if (!broken.empty()) return broken;
  }
  if (cursorColumn_ != console.CursorColumn() - 1 || cursorRow_ != console.CursorRow() - 1 ||
      cursorVisible_ != console.CursorVisible()) {
    return "the terminal's cursor is not the console's";
  }
  haveMatched_ = true;
  rowsWritten_ = 0;
  sent_ = false;
  matchedVersion_ = console.Version();
  return "";
}
