// The terminal's tone: the bell, in order with the screen's output.
#include "linux/terminal_tone.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/recording_terminal.h"

namespace {

TEST(TerminalTone, RingsTheBellInOrderWithTheScreen) {
  Console console;
  RecordingTerminal terminal;
  TerminalRenderer renderer(console, terminal);
  renderer.Present();
  TerminalTone tone(renderer);
  console.Write("Error");
  tone.StartTone(800);
  tone.StopTone();
  ASSERT_GE(terminal.log.size(), 2u);
  EXPECT_EQ(terminal.log[terminal.log.size() - 2], "bell");
  EXPECT_EQ(terminal.log[terminal.log.size() - 3], "flush 2005");
}

}  // namespace
