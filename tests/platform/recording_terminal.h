// A terminal for renderer tests: keeps what was put on it as a grid and logs each call,
// so tests see exactly which cells the renderer sent and in what order.
#pragma once

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_renderer.h"

struct RecordedCell {
  char32_t character = U' ';
  TerminalStyle style;
};

class RecordingTerminal : public TerminalOutput {
 public:
  explicit RecordingTerminal(TerminalSize size = {80, 25},
                             ColorDepth depth = ColorDepth::Sixteen)
      : size_(size), depth_(depth) {
    Clear();
    clears = 0;
  }

  void SetSize(TerminalSize size) { size_ = size; }
  TerminalSize Size() override { return size_; }
  ColorDepth Depth() const override { return depth_; }
  void Clear() override {
    grid_.assign(static_cast<size_t>(size_.columns * size_.rows), RecordedCell{});
    ++clears;
    log.push_back("clear");
  }
  void PutCell(int column, int row, char32_t character, const TerminalStyle& style) override {
    At(column, row) = {character, style};
    ++cellsPut;
  }
  void PutText(int column, int row, std::string_view text) override {
    for (char c : text) At(column++, row) = {static_cast<char32_t>(c), {}};
  }
  void PlaceCursor(int column, int row, bool visible) override {
    cursorColumn = column;
    cursorRow = row;
    cursorVisible = visible;
  }
  void Bell() override { log.push_back("bell"); }
  void Flush() override {
    log.push_back("flush " + std::to_string(cellsPut));
    ++flushes;
  }

  RecordedCell& At(int column, int row) {
    return grid_[static_cast<size_t>(row * size_.columns + column)];
  }
  // One 0-based row as UTF-8.
  std::string Row(int row) {
    std::string text;
    for (int column = 0; column < size_.columns; ++column) {
      AppendUtf8(text, At(column, row).character);
    }
    return text;
  }

  int cellsPut = 0;
  int clears = 0;
  int flushes = 0;
  int cursorColumn = -1;
  int cursorRow = -1;
  bool cursorVisible = true;
  // "clear", "bell", and "flush N" with the number of cells put so far.
  std::vector<std::string> log;

 private:
  TerminalSize size_;
  ColorDepth depth_;
  std::vector<RecordedCell> grid_;
};
