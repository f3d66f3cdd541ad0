// The renderer over a recording terminal: what it sends for the first and changed frames,
// the cursor, resizes, small terminals, the frame rate, the bell and color depths.
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include "platform/recording_terminal.h"

namespace {

// 80 columns by 25 rows, so 2000: the cellsPut count that stands for one full repaint.
constexpr int kScreenCells = Console::kColumns * Console::kRows;

TEST(TerminalRenderer, FirstFramePaintsEveryCellInTerminalTerms) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  // PC color numbers hold red and blue in swapped bits compared with ANSI: 14 (1110) becomes 11
  // (1011), and 1 becomes 4.
  console.SetForeground(14);
  console.SetBackground(1);
  // The console counts columns and rows from 1, the recording terminal from 0, so this position is
  // read back as At(1, 2) and Row(2).
  console.MoveCursor(2, 3);
  console.Write("\xC9\xCD\xBB");
  renderer.Present();
  EXPECT_EQ(terminal.cellsPut, kScreenCells);
  // Row returns UTF-8, three bytes for each box character: 1 blank + 9 bytes + 2 blanks makes the
  // 12 compared here.
  EXPECT_EQ(terminal.Row(2).substr(0, 12), " \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97  ");
  // Yellow on blue: ANSI 11 on 4.
  EXPECT_EQ(terminal.At(1, 2).style, (TerminalStyle{11, 4, false, false}));
  // A cell that was never written keeps the default gray on black; setting colors affects later
  // writes only.
  EXPECT_EQ(terminal.At(0, 0).style, (TerminalStyle{7, 0, false, false}));
}

TEST(TerminalRenderer, SendsOnlyChangedCells) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  renderer.Present();
  const int flushes = terminal.flushes;

  // Nothing changed: nothing is sent, not even a flush.
  renderer.Present();
  EXPECT_EQ(terminal.flushes, flushes);

  terminal.cellsPut = 0;
  console.MoveCursor(10, 5);
  console.Write("AB");
  renderer.Present();
  EXPECT_EQ(terminal.cellsPut, 2);
  EXPECT_EQ(terminal.At(9, 4).character, U'A');
  EXPECT_EQ(terminal.At(10, 4).character, U'B');

  // The same text again changes no cell.
  terminal.cellsPut = 0;
  // Writing moved the cursor on, so it must return to the same cells for the text to be identical.
  console.MoveCursor(10, 5);
  console.Write("AB");
  renderer.Present();
  EXPECT_EQ(terminal.cellsPut, 0);

  // A color change alone is a change.
  console.MoveCursor(10, 5);
  // PC color 12 (1100) becomes ANSI 9 (1001). Only the A is rewritten, so the B beside it is not
  // sent again.
  console.SetForeground(12);
  console.Write("A");
  renderer.Present();
  EXPECT_EQ(terminal.cellsPut, 1);
  EXPECT_EQ(terminal.At(9, 4).style.foreground, 9);
  EXPECT_EQ(terminal.clears, 1);
}

// Every way the console changes its cells reaches the terminal, whichever rows it
// touches: a write wrapping onto the next row, clearing to the end of a row, and the
// scroll of a write into the last cell.
TEST(TerminalRenderer, SendsTheRowsEveryKindOfChangeTouched) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  // A and B fill columns 79 and 80 of row 3 and C wraps to row 4; the next write then replaces B
  // and C with x and y.
  console.MoveCursor(79, 3);
  console.Write("ABC");
  renderer.Present();
  console.MoveCursor(80, 3);
  console.Write("xy");
  renderer.Present();
  EXPECT_EQ(terminal.At(79, 2).character, U'x');
  EXPECT_EQ(terminal.At(0, 3).character, U'y');
  console.MoveCursor(1, 4);
  console.ClearToEndOfRow();
  renderer.Present();
  EXPECT_EQ(terminal.At(0, 3).character, U' ');
  // Filling the last cell scrolls the screen up one row: A and x move from row index 2 to 1, and z
  // ends at index 23 instead of 24.
  console.MoveCursor(80, 25);
  console.Write("z");
  renderer.Present();
  EXPECT_EQ(terminal.At(78, 1).character, U'A');
  EXPECT_EQ(terminal.At(79, 1).character, U'x');
  EXPECT_EQ(terminal.At(79, 23).character, U'z');
}

TEST(TerminalRenderer, CursorFollowsTheConsole) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  // A start line of 0x20 hides the cursor, as on PC text hardware.
  console.SetCursorShape(0x20, 0);
  renderer.Present();
  EXPECT_FALSE(terminal.cursorVisible);
  console.SetCursorShape(11, 12);
  console.MoveCursor(7, 9);
  renderer.Present();
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorColumn, 6);
  EXPECT_EQ(terminal.cursorRow, 8);
}

TEST(TerminalRenderer, ResizeRepaintsEverything) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  renderer.Present();
  terminal.cellsPut = 0;
  terminal.SetSize({100, 40});
  renderer.Present();
  // One clear came from the first frame and one from the resize. The repaint still covers only the
  // 80 x 25 cells, not the larger terminal.
  EXPECT_EQ(terminal.clears, 2);
  EXPECT_EQ(terminal.cellsPut, kScreenCells);
}

TEST(TerminalRenderer, SmallTerminalGetsANoticeUntilEnlarged) {
  Console console;
  RecordingTerminal terminal({60, 20});
  TerminalRenderer renderer(console, terminal);
  console.Write("Hello");
  renderer.Present();
  // The notice is not counted in cellsPut, so zero shows that no console cell was sent.
  EXPECT_EQ(terminal.cellsPut, 0);
  EXPECT_FALSE(terminal.cursorVisible);
  EXPECT_EQ(terminal.Row(0),
            "Velkor needs a terminal of at least 80 x 25 characters; this");
  EXPECT_EQ(terminal.Row(1).substr(0, 38), "one has 60 x 20. Please enlarge it.   ");

  // Still too small (and changes to the console do not show).
  console.Write(" world");
  terminal.SetSize({80, 24});
  renderer.Present();
  EXPECT_EQ(terminal.cellsPut, 0);
  // The notice wraps between words for the current width: this part ends at column 77 of 80, too
  // late for "Please" to fit.
  EXPECT_EQ(terminal.Row(0).substr(56), "this one has 80 x 24.   ");

  terminal.SetSize({80, 25});
  renderer.Present();
  // Exactly 80 x 25 is enough, and the full repaint includes the text written while the terminal
  // was too small.
  EXPECT_EQ(terminal.cellsPut, kScreenCells);
  EXPECT_EQ(terminal.Row(0).substr(0, 12), "Hello world ");
}

TEST(TerminalRenderer, TinyTerminalShowsWhatFits) {
  Console console;
  RecordingTerminal terminal({12, 2});
  TerminalRenderer renderer(console, terminal);
  renderer.Present();
  // "Velkor needs" fills all 12 columns; on the next row " of" would make 13, so it is left out,
  // and the rest of the notice has no row to go to.
  EXPECT_EQ(terminal.Row(0), "Velkor needs");
  EXPECT_EQ(terminal.Row(1), "a terminal  ");
}

TEST(TerminalRenderer, PresentIfDueKeepsToThirtyFramesASecond) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  renderer.PresentIfDue(1000);
  EXPECT_EQ(terminal.flushes, 1);
  console.Write("x");
  // Calls 10 and 32 ms after the last frame are too early. They must not restart the interval,
  // since the next frame is due counting from 1000.
  renderer.PresentIfDue(1010);
  renderer.PresentIfDue(1032);
  EXPECT_EQ(terminal.flushes, 1);
  renderer.PresentIfDue(1000 + TerminalRenderer::kFrameIntervalMs);
  EXPECT_EQ(terminal.flushes, 2);
}

TEST(TerminalRenderer, BellRingsAfterTheScreenAsDrawn) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  renderer.Present();
  console.Write("Done");
  renderer.Bell();
  const std::vector<std::string> tail(terminal.log.end() - 3, terminal.log.end());
  // 2004 is the 2000 cells of the first frame plus the four of "Done", so the text was flushed
  // before the bell, and the bell's own flush added no cells.
  EXPECT_EQ(tail, (std::vector<std::string>{"flush 2004", "bell", "flush 2004"}));
}

TEST(TerminalRenderer, EightColorTerminalShowsIntensityAsBold) {
  Console console;
  RecordingTerminal terminal({80, 25}, ColorDepth::Eight);
  TerminalRenderer renderer(console, terminal);
  console.SetForeground(11);
  console.Write("T");
  renderer.Present();
  // PC color 11 is intensity plus 3; swapping red and blue turns 3 into 6, and the intensity
  // becomes bold instead of color 14.
  EXPECT_EQ(terminal.At(0, 0).style, (TerminalStyle{6, 0, true, false}));
}

}  // namespace
