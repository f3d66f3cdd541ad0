// The in-memory 80 x 25 screen. Pure data: no terminal, no I/O.
#include "platform/console.h"

#include <algorithm>
#include <string>

void Console::MoveCursor(int column, int row) {
  // Index does no range check, so column_ and row_ must stay within 1..80 and 1..25.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
  ++version_;
}

void Console::Write(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteChar(uint8_t character) {
  cells_[Index(column_, row_)] = Cell{character, attribute_};
  // Marked before Advance, which may change row_: a character at column 80 of row 3 leaves the
  // cursor in row 4, but row 3 changed.
  RowChanged(row_);
  Advance();
}

// Moves the cursor one cell on, as the PC console does after a character.
void Console::Advance() {
  // After a write at column 80 of row 25 the cursor returns to column 1 of row 25, and the scroll
  // moves that character up to row 24.
  if (++column_ <= kColumns) return;
  column_ = 1;
  if (++row_ <= kRows) return;
  row_ = kRows;
  ScrollUp();
}

void Console::ScrollUp() {
  // The ranges overlap; copying forwards is correct because the destination starts before the
  // source.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attribute_});
  AllRowsChanged();
}

void Console::AllRowsChanged() {
  ++version_;
  rowVersions_.fill(version_);
}

void Console::WriteLineEnd() {
  column_ = 1;
  if (++row_ > kRows) {
    row_ = kRows;
    ScrollUp();
  }
  // Counts the cursor move, which without a scroll changes no cell.
  ++version_;
}

void Console::WriteNumber(long value, int width) {
  std::string digits = std::to_string(value);
  // The minus sign counts towards the width: -42 in width 5 gets two spaces.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  Write(digits);
}

void Console::ClearScreen() {
  cells_.fill(Cell{' ', attribute_});
  column_ = 1;
  row_ = 1;
  AllRowsChanged();
  ++clearCount_;
}

void Console::ClearToEndOfRow() {
  for (int column = column_; column <= kColumns; ++column) {
    cells_[Index(column, row_)] = Cell{' ', attribute_};
  }
  RowChanged(row_);
}

void Console::SetForeground(int color) {
  // Cells already written keep their attribute, so the version stays put. 0x17 with color 14
  // becomes 0x1E.
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (color & 0x0F));
}

void Console::SetBackground(int color) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x0F) | ((color & 0x07) << 4));
}

void Console::SetIntensity(bool on) {
  attribute_ = static_cast<uint8_t>(on ? (attribute_ | 0x08) : (attribute_ & ~0x08));
}

void Console::SetCursorShape(int start, int end) {
  (void)end;
  cursorVisible_ = (start & 0x20) == 0;
  ++version_;
}
