// The progress line: its text, the step and address from the progress values, at most
// ten redraws a second, the calibration's word, and the wipe at the end.
#include "batch/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_platform.h"

namespace {

TEST(ProgressLine, Text) {
  EXPECT_EQ(FormatProgress("program", 0x1a40, 41, 5120, 67),
            "program  001a40   41%  5120 B/s  1:07 left");
  EXPECT_EQ(FormatProgress("read", 0, 0, 0, -1), "read     000000    0%  0 B/s  -:-- left");
  EXPECT_EQ(FormatProgress("blank", 0x7ffff, 100, 90000, 0),
            "blank    07ffff  100%  90000 B/s  0:00 left");
  EXPECT_EQ(StepName(Step::Compare), "compare");
  EXPECT_EQ(StepName(Step::BlankCheck), "blank");
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondAndClearsAtTheEnd) {
  TestPlatform p;
  p.StartUpState();
  p.state.startAddress = 0x10;
  p.state.endAddress = 0x200F;
  std::vector<std::string> written;
  ProgressLine line(p.state, p.clock,
                    [&](std::string_view text) { written.emplace_back(text); }, true);
  line.Show({Step::Program, 0x09});  // clocked past on the way to startAddress: nothing
  EXPECT_TRUE(written.empty());
  line.Show({Step::Program, 0x10});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], "\rprogram  000010    0%  0 B/s  -:-- left\x1b[K");
  p.clock.AdvanceUs(99000);
  line.Show({Step::Program, 0x100F});
  EXPECT_EQ(written.size(), 1u);
  p.clock.AdvanceUs(1000);
  line.Show({Step::Program, 0x100F});
  ASSERT_EQ(written.size(), 2u);
  // 4096 of 8192 bytes in 100 ms: 40960 bytes a second, 0.1 s left (rounded up).
  EXPECT_EQ(written[1], "\rprogram  00100f   50%  40960 B/s  0:01 left\x1b[K");
  // A new step starts its own rate.
  p.clock.AdvanceUs(100000);
  line.Show({Step::Compare, 0x10});
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2], "\rcompare  000010    0%  0 B/s  -:-- left\x1b[K");
  line.Clear();
  EXPECT_EQ(written.back(), "\r\x1b[K");
  line.Clear();
  EXPECT_EQ(written.size(), 4u);
}

TEST(ProgressLine, DisabledWritesNothing) {
  TestPlatform p;
  p.StartUpState();
  int writes = 0;
  ProgressLine line(p.state, p.clock, [&](std::string_view) { ++writes; }, false);
  line.ShowCalibrating();
  line.Show({Step::Read, 0});
  line.Clear();
  EXPECT_EQ(writes, 0);
}

TEST(ProgressLine, SaysCalibratingUntilTheFirstProgress) {
  TestPlatform p;
  p.StartUpState();
  p.state.endAddress = 0x1FFF;
  std::vector<std::string> written;
  ProgressLine line(p.state, p.clock,
                    [&](std::string_view text) { written.emplace_back(text); }, true);
  line.ShowCalibrating();
  line.Show({Step::BlankCheck, 0});
  line.Clear();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "\rcalibrating\x1b[K");
  EXPECT_EQ(written[1], "\rblank    000000    0%  0 B/s  -:-- left\x1b[K");
  EXPECT_EQ(written[2], "\r\x1b[K");
}

}  // namespace
