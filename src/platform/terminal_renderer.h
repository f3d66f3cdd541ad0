// Shows the in-memory Console on a terminal. The renderer keeps the last frame it sent
// and sends only the cells that changed since; it alone speaks to the terminal, and only
// through TerminalOutput, so tests can watch what it sends. Code page 437 becomes
// Unicode and PC attributes become terminal styles here, and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/color_map.h"
#include "platform/console.h"

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  bool operator==(const TerminalSize&) const = default;
};

// The terminal as the renderer needs it. Positions are 0-based, column then row.
class TerminalOutput {
 public:
  virtual ~TerminalOutput() = default;
  // The terminal's size now (it may have changed since the last call).
  virtual TerminalSize Size() = 0;
  virtual ColorDepth Depth() const = 0;
  // Blanks the whole terminal in its default colors.
  virtual void Clear() = 0;
  virtual void PutCell(int column, int row, char32_t character, const TerminalStyle& style) = 0;
  // Plain ASCII text in the terminal's default colors.
  virtual void PutText(int column, int row, std::string_view text) = 0;
  virtual void PlaceCursor(int column, int row, bool visible) = 0;
  virtual void Bell() = 0;
  // Sends everything put so far.
  virtual void Flush() = 0;
};

class TerminalRenderer {
 public:
  // At most this often PresentIfDue sends a frame: about 30 frames a second.
  static constexpr uint64_t kFrameIntervalMs = 33;

  TerminalRenderer(const Console& console, TerminalOutput& output);

  // Brings the terminal up to date with the console: the cells changed since the last
  // frame, the cursor, and everything after a resize. A terminal smaller than the
  // screen gets a notice instead until it is enlarged.
  //
  // The screen is presented at these points and no others; drawing alone sends nothing,
  // and no wait presents (the clock only waits):
  // - whenever a key is waited for: the main menu's idle loop, the prompts, the
  //   editors, the memory warning (TerminalKeyboard: KeyPressed when a frame is due,
  //   ReadKey before it waits);
  // - after the main menu has drawn, before its socket configuration (ShowScreen);
  // - between the bytes of a device operation, when a frame is due: the progress
  //   (ShowScreenIfDue at every address) and the stop test
  //   (KeyPressedBetweenBytes);
  // - before a long wait that shows a message (ShowScreen): "Calibrating Timer...",
  //   "Loading file. Please wait...", "Saving file. Please wait...";
  // - with the bell (Bell), and at the end: before a job-control stop, after a resume,
  //   and when the terminal is handed back (LinuxTerminal).
  void Present();
  // Present, but only when the last frame of this kind is kFrameIntervalMs old; for
  // the key-waiting test that operations call at every byte. nowMs is monotonic.
  void PresentIfDue(uint64_t nowMs);
  // True when the operator can see the screen: the terminal holds 80 x 25 and the
  // screen has been drawn on it since it became large enough (drawn now if need be).
  // Asks the terminal for its size.
  bool ScreenShown();
  // Rings the terminal's bell, after the screen as drawn so far.
  void Bell();
  // The next Present sends the whole screen, for a terminal that lost what it showed.
  void RepaintAll() { repaintAll_ = true; }

 private:
  void ShowSmallTerminalNotice(TerminalSize size);
  void SendCells(bool all);

  const Console& console_;
  TerminalOutput& output_;
  std::array<Cell, Console::kColumns * Console::kRows> previous_{};
  TerminalSize size_{};
  uint64_t presentedVersion_ = 0;  // the console's Version at the last frame
  uint64_t nextFrameMs_ = 0;
  bool repaintAll_ = true;
  bool showingNotice_ = false;
};
