// Screen dumps for tests: cells of the in-memory screen as UTF-8 text, the way a
// terminal shows them.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"

// length cells of a row from column on (1-based), as UTF-8.
inline std::string ScreenTextUtf8(const Console& console, int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= Console::kColumns; ++c) {
    AppendUtf8(text, Cp437ToUnicode(console.At(c, row).character));
  }
  return text;
}

// A whole row (80 columns) as UTF-8.
inline std::string ScreenRowUtf8(const Console& console, int row) {
  return ScreenTextUtf8(console, 1, row, Console::kColumns);
}
