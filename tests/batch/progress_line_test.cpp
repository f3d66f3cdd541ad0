// The progress line: its text, its step taken from the wait message, the address from
// the status panel's field, at most ten redraws a second, and the wipe at the end.
#include "batch/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/status_panel.h"
#include "testing/test_platform.h"
#include "screen/screen_primitives.h"

namespace {

TEST(ProgressLine, Text) {
  EXPECT_EQ(FormatProgress("program", 0x1a40, 41, 5120, 67),
            "program  001a40   41%  5120 B/s  1:07 left");
  EXPECT_EQ(FormatProgress("read", 0, 0, 0, -1), "read     000000    0%  0 B/s  -:-- left");
  EXPECT_EQ(FormatProgress("blank", 0x7ffff, 100, 90000, 0),
            "blank    07ffff  100%  90000 B/s  0:00 left");
  EXPECT_EQ(StepOfMessage("Comparing Device. Please wait..."), "compare");
  EXPECT_EQ(StepOfMessage("Calibrating Timer..."), "");
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondAndClearsAtTheEnd) {
  TestPlatform p;
  p.StartUpState();
  p.state.startAddress = 0;
  p.state.endAddress = 0x1FFF;
  std::vector<std::string> written;
  ProgressLine line(p.console, p.state, p.clock,
                    [&](std::string_view text) { written.emplace_back(text); }, true);
  line.Poll();  // no step on the message row yet: nothing to show
  EXPECT_TRUE(written.empty());
  ShowMessage(p.ctx, "Programming Device. Please Wait...");
  line.Poll();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], "\rprogram  000000    0%  0 B/s  -:-- left\x1b[K");
  WriteAt(p.ctx, PanelField::kValueColumn, PanelField::kCurrentAddressRow, "000fff");
  p.clock.AdvanceUs(99000);
  line.Poll();
  EXPECT_EQ(written.size(), 1u);
  p.clock.AdvanceUs(1000);
  line.Poll();
  ASSERT_EQ(written.size(), 2u);
  // 4096 of 8192 bytes in 100 ms: 40960 bytes a second, 0.1 s left (rounded up).
  EXPECT_EQ(written[1], "\rprogram  000fff   50%  40960 B/s  0:01 left\x1b[K");
  line.Clear();
  EXPECT_EQ(written.back(), "\r\x1b[K");
  line.Clear();
  EXPECT_EQ(written.size(), 3u);
}

TEST(ProgressLine, DisabledWritesNothing) {
  TestPlatform p;
  p.StartUpState();
  int writes = 0;
  ProgressLine line(p.console, p.state, p.clock, [&](std::string_view) { ++writes; }, false);
  ShowMessage(p.ctx, "Reading device contents. Please wait...");
  line.Poll();
  line.Clear();
  EXPECT_EQ(writes, 0);
}

}  // namespace
