// The renderer: console cells to terminal cells, changed cells only.
#include "platform/terminal_renderer.h"

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

// The notice's words, wrapped into lines of at most width characters (a word longer
// than a line is cut).
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // The cut keeps a line within width: a longer word loses its tail. With width 0 every word
    // becomes empty and the result has no lines.
    std::string word = text.substr(start, end - start).substr(0, width);
    start = end + 1;
    // The 1 is the joining space. At width 20, "Velkor needs a" (14) plus "terminal" (8) makes 23,
    // so the line is closed first.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

TerminalRenderer::TerminalRenderer(const Console& console, TerminalOutput& output)
    : console_(console), output_(output) {}

void TerminalRenderer::Present() {
  TerminalSize size = output_.Size();
  if (size != size_) {
    size_ = size;
    repaintAll_ = true;
  }
  if (size.columns < Console::kColumns || size.rows < Console::kRows) {
    // The notice is drawn once per size or requested repaint; later calls at the same small size
    // send nothing.
    if (repaintAll_) ShowSmallTerminalNotice(size);
    repaintAll_ = false;
    showingNotice_ = true;
    return;
  }
  if (showingNotice_) {
    showingNotice_ = false;
    repaintAll_ = true;
  }
  // A cursor move alone reaches the terminal only if it changes the console's Version, since this
  // return skips PlaceCursor too.
  if (!repaintAll_ && console_.Version() == presentedVersion_) return;
  SendCells(repaintAll_);
  output_.PlaceCursor(console_.CursorColumn() - 1, console_.CursorRow() - 1,
                      console_.CursorVisible());
  output_.Flush();
  presentedVersion_ = console_.Version();
  repaintAll_ = false;
}

void TerminalRenderer::PresentIfDue(uint64_t nowMs) {
  if (nowMs < nextFrameMs_) return;
  // Counted from this call even if Present finds nothing to send: after a call at 1000, the next
  // to pass is at 1033 or later. Direct calls to Present do not move it.
  nextFrameMs_ = nowMs + kFrameIntervalMs;
  Present();
}

bool TerminalRenderer::ScreenShown() {
  // Present refreshes both size_ and showingNotice_, so the answer below holds for the size just
  // read.
  if (showingNotice_ || output_.Size() != size_) Present();
  return !showingNotice_;
}

void TerminalRenderer::Bell() {
  Present();
  output_.Bell();
  // Present may have returned without flushing, so the bell needs its own flush.
  output_.Flush();
}

// Sends every cell that differs from the last frame, or all of them on a blank
// terminal. Rows the console has not changed since the last frame are passed over.
void TerminalRenderer::SendCells(bool all) {
  if (all) output_.Clear();
  const ColorDepth depth = output_.Depth();
  for (int row = 1; row <= Console::kRows; ++row) {
    // Skipping is valid only because presentedVersion_ advances after a full pass over the rows.
    if (!all && console_.RowVersion(row) <= presentedVersion_) continue;
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Cell& cell = console_.At(column, row);
      // Console positions are 1-based: column 80, row 25 gives 24 * 80 + 79 = 1999, the last
      // element.
      Cell& sent = previous_[(row - 1) * Console::kColumns + (column - 1)];
      if (!all && cell == sent) continue;
      output_.PutCell(column - 1, row - 1, Cp437ToUnicode(cell.character),
                      StyleForAttribute(cell.attribute, depth));
      sent = cell;
    }
  }
}

void TerminalRenderer::ShowSmallTerminalNotice(TerminalSize size) {
  const std::string text = "Velkor needs a terminal of at least 80 x 25 characters; this one has " +
                           std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                           ". Please enlarge it.";
  output_.Clear();
  std::vector<std::string> lines = WrapWords(text, size.columns);
  // Lines that do not fit a very low terminal are dropped.
  for (int row = 0; row < size.rows && row < static_cast<int>(lines.size()); ++row) {
    output_.PutText(0, row, lines[row]);
  }
  output_.PlaceCursor(0, 0, false);
  output_.Flush();
}
