// The in-memory text screen: 80 x 25 cells of code page 437 characters with PC
// attributes, and the console operations the program draws with. Knows nothing of
// terminals; the renderer turns it into bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;  // foreground 0..15 + 16 * background 0..7
  bool operator==(const Cell&) const = default;
};

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  // Moves the cursor to a 1-based column and row; a position off the screen is ignored.
  void MoveCursor(int column, int row);
  // Writes text at the cursor in the current attribute; the cursor moves on behind it,
  // wrapping to the next row after column 80 and scrolling past the last row.
  void Write(std::string_view text);
  void WriteChar(uint8_t character);
  // Cursor to column 1 of the next row (scrolling on the last row).
  void WriteLineEnd();
  // Writes a decimal number right-aligned in width columns (as many as it needs when
  // width is smaller than its digits).
  void WriteNumber(long value, int width = 0);
  // Clears the whole screen in the current attribute; cursor to column 1, row 1.
  void ClearScreen();
  // Clears from the cursor to the end of its row in the current attribute.
  void ClearToEndOfRow();

  void SetForeground(int color);   // 0..15
  void SetBackground(int color);   // only the low three bits count
  void SetIntensity(bool on);       // bit 3 of the foreground alone
  uint8_t Attribute() const { return attribute_; }

  // Cursor shape by scan lines: a start value with bit 5 set (0x20) hides the cursor.
  void SetCursorShape(int start, int end);
  bool CursorVisible() const { return cursorVisible_; }

  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }

  // Grows whenever any cell, the cursor or its shape changes, so a renderer can tell
  // cheaply whether there is anything to send.
  uint64_t Version() const { return version_; }
  // The Version at which a cell of row (1..25) last changed, so a renderer need look
  // only at the rows changed since its last frame.
  uint64_t RowVersion(int row) const { return rowVersions_[row - 1]; }
  // Grows only when the whole screen was cleared (renderers may repaint in full).
  uint64_t ClearCount() const { return clearCount_; }

 private:
  static int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void Advance();
  void ScrollUp();
  // Counts a change of the cells of row, or of every row.
  void RowChanged(int row) { rowVersions_[row - 1] = ++version_; }
  void AllRowsChanged();

  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = 0x07;
  bool cursorVisible_ = true;
  uint64_t version_ = 0;
  std::array<uint64_t, kRows> rowVersions_{};
  uint64_t clearCount_ = 0;
};
