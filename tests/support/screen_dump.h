// Screen dumps for tests: a row of the in-memory screen as UTF-8 text, the way a
// terminal shows it.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"

inline std::string ScreenRowUtf8(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= Console::kColumns; ++column) {
    AppendUtf8(text, Cp437ToUnicode(console.At(column, row).character));
  }
  return text;
}
