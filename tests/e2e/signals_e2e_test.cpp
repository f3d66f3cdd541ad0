// A quit signal in the middle of programming, sent to build/velkor on a pseudo-terminal
// with the port traced: the program stops programming at the byte it was working,
// winds down and exits; the trace ends with the programmer idle, the chip holds the
// image up to where programming stopped and is blank after it, the terminal is handed
// back, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

constexpr int kProgressRow = 16;
constexpr int kProgressColumn = 48;
constexpr int32_t kProgrammedBeforeSignal = 0x100;

// The latches as the trace shows them clocked: each takes the data register on the
// rising edge of its clock line at the connector, where control bits 0 and 1 are
// inverted (the edge is the register bit going 1 to 0) and bit 2 is not (0 to 1).
struct LatchHistory {
  int signalWrites = 0;
  int signalLatch = 0;
  int socketLatch = 0;
  int dataLatch = 0;
  bool vppWasOn = false;
  int controlWrites = 0;
  int lastControlWrite = 0;
};

LatchHistory DecodeTrace(const std::string& trace, const std::string& base) {
  const std::string data = "w " + base + "8 ";
  const std::string controlWrite = "w " + base + "a ";
  const std::string controlRead = "r " + base + "a ";
  LatchHistory h;
  uint8_t dataRegister = 0;
  uint8_t control = 0x0C;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    auto value = [&] { return static_cast<uint8_t>(std::strtoul(line.c_str() + 6, nullptr, 16)); };
    if (line.rfind(data, 0) == 0) {
      dataRegister = value();
    } else if (line.rfind(controlRead, 0) == 0) {
      control = value();
    } else if (line.rfind(controlWrite, 0) == 0) {
      uint8_t next = value();
      if ((control & 0x01) && !(next & 0x01)) h.socketLatch = dataRegister;
      if ((control & 0x02) && !(next & 0x02)) {
        h.signalLatch = dataRegister;
        h.vppWasOn = h.vppWasOn || (dataRegister & 0x40) != 0;
        ++h.signalWrites;
      }
      if (!(control & 0x04) && (next & 0x04)) h.dataLatch = dataRegister;
      control = next;
      h.lastControlWrite = next;
      ++h.controlWrites;
    }
  }
  return h;
}

// The first index where the chip differs from the image, or the size when none does.
size_t FirstDifference(const std::string& chip, const std::string& image) {
  size_t k = 0;
  while (k < chip.size() && k < image.size() && chip[k] == image[k]) ++k;
  return k;
}

// The address the progress display shows: the one about to be programmed, so every
// address below it is done.
int32_t ProgressAddress(const PtyHarness& pty) {
  std::string digits = pty.Text(kProgressColumn, kProgressRow, 6);
  return static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
}

// The terminal as it was before the program: cursor shown, screen cleared.
void ExpectTerminalRestored(const PtyHarness& pty) {
  EXPECT_TRUE(pty.CursorVisible());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pty.Row(row), std::string(80, ' ')) << "row " << row;
  }
}

// The programmer idle at the end of the trace: 5 V, no programming voltage, program
// line high, write mode and socket line 0 off, data lines 0, programmer enable off.
void ExpectProgrammerIdle(const std::string& trace) {
  const LatchHistory latches = DecodeTrace(trace, "37");
  ASSERT_GT(latches.signalWrites, 0);
  EXPECT_TRUE(latches.vppWasOn) << "the signal came before programming began";
  EXPECT_EQ(latches.signalLatch, 0x81);
  EXPECT_EQ(latches.socketLatch & 0x11, 0);
  EXPECT_EQ(latches.dataLatch, 0);
  ASSERT_GT(latches.controlWrites, 0);
  EXPECT_NE(latches.lastControlWrite & 0x08, 0);
}

// The chip holds the image up to where programming stopped, at least the first
// programmed bytes, and is blank from there on.
void ExpectProgrammedThenBlank(const std::string& chip, const std::string& image,
                               size_t programmedAtLeast) {
  ASSERT_EQ(chip.size(), image.size());
  const size_t programmed = FirstDifference(chip, image);
  EXPECT_GE(programmed, programmedAtLeast);
  EXPECT_LT(programmed, chip.size()) << "programming ran to its end";
  const std::string blank(chip.size() - programmed, '\xFF');
  EXPECT_TRUE(chip.compare(programmed, std::string::npos, blank) == 0)
      << "bytes from " << Hex(static_cast<uint32_t>(programmed), 6) << " on are not blank";
}

class QuitSignalE2e : public testing::TestWithParam<int> {};

TEST_P(QuitSignalE2e, DuringProgrammingLeavesTheProgrammerIdleAndTheChipConsistent) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  run.settings.push_back("VELKOR_TRACE=trace.txt");
  run.dir.WriteFile("data.bin", image);
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, 1));  // 1 ms pulses
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\ndata.bin\r\n0\r\n");
  ASSERT_TRUE(run.Start()) << run.Screen();
  ASSERT_TRUE(run.WaitForMessage("File loaded OK.")) << run.Screen();
  ASSERT_TRUE(run.Press("p", "Program the device using current options, Y/N ?")) << run.Screen();
  run.Type("y");
  ASSERT_TRUE(run.pty->WatchUntil(
      [&] { return ProgressAddress(*run.pty) > kProgrammedBeforeSignal; }, kChipMs))
      << run.Screen();
  ASSERT_LT(ProgressAddress(*run.pty), kChipBytes - 0x1000) << "programming nearly done";

  run.pty->Signal(GetParam());
  ASSERT_TRUE(run.pty->WaitForExit(kStepMs)) << run.Screen();
  EXPECT_EQ(run.pty->ExitCode(), 0);

  ExpectTerminalRestored(*run.pty);
  ExpectProgrammerIdle(run.dir.ReadFile("trace.txt"));
  ExpectProgrammedThenBlank(run.dir.ReadFile("chip.bin"), image,
                            static_cast<size_t>(kProgrammedBeforeSignal));
  EXPECT_TRUE(run.dir.ReadFile("data.bin") == image) << "the data file changed";
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\ndata.bin\r\n0\r\n");
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "TYPEFILE.VLK", "chip.bin",
                                                    "data.bin", "trace.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalE2e, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

}  // namespace
