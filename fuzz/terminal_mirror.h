// TerminalMirror: a terminal for the renderer that only remembers what it was sent, so
// a fuzzer can check that the renderer's changed-cells-only frames add up to the
// console, and that nothing is put outside the terminal's size. The size is set from
// outside, to stand for resizes.
#pragma once

#include <array>
#include <string>

#include "platform/console.h"
#include "platform/terminal_renderer.h"

class TerminalMirror : public TerminalOutput {
 public:
  TerminalSize size{Console::kColumns, Console::kRows};

  TerminalSize Size() override { return size; }
  ColorDepth Depth() const override { return ColorDepth::Sixteen; }
  void Clear() override;
  void PutCell(int column, int row, char32_t character, const TerminalStyle& style) override;
  void PutText(int column, int row, std::string_view text) override;
  void PlaceCursor(int column, int row, bool visible) override;
  void Bell() override {}
  void Flush() override {}

  // The first thing sent outside the terminal, or the empty text.
  const std::string& OutOfBounds() const { return outOfBounds_; }
  // The cells, cursor and cursor visibility the terminal shows match the console;
  // only meaningful while the terminal is at least 80 x 25. A row that neither side
  // has changed since the last match still matches and is not compared again, and
  // nothing is compared when neither side has changed at all.
  std::string CheckMatches(const Console& console);

 private:
  struct MirroredCell {
    char32_t character = U' ';
    TerminalStyle style;
  };
  bool Inside(int column, int row, int width) const;
  std::string CheckRow(const Console& console, int row) const;
  void NoteOutside(const char* what, int column, int row);

  std::array<MirroredCell, Console::kColumns * Console::kRows> cells_{};
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  bool cursorVisible_ = false;
  std::string outOfBounds_;
  // Whether a match was found, and since then the rows the renderer has written here
  // (bit r for row r); the console's rows changed since are those whose RowVersion is
  // past matchedVersion_.
  bool haveMatched_ = false;
  uint32_t rowsWritten_ = 0;
  // Anything sent since the last match, and the console's version at that match.
  bool sent_ = true;
  uint64_t matchedVersion_ = 0;
};
