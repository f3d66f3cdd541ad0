// Signals sent to build/velkor on a pseudo-terminal in the middle of programming, with
// the port traced. A quit signal stops programming at the byte being worked; the
// program winds down (programmer idle, settings written, terminal handed back) and ends
// by the signal. A crash signal ends it at once through the emergency handler, which
// still leaves the programmer idle and the terminal usable. A stop signal waits for the
// end of the operation, then the program stops with the programmer idle and the
// terminal handed back, and takes the terminal again when continued.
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

// The terminal handed back: the primary screen with the cursor shown; cleared too after
// a wind-down (the emergency handler leaves what was there).
void ExpectTerminalRestored(const PtyHarness& pty, bool cleared) {
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_FALSE(pty.AltScreen());
  if (!cleared) return;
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
  // The simulator checked the same at the end, on every way out.
  EXPECT_EQ(trace.find("! program ended"), std::string::npos);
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

// Every byte of the chip is either the image's (programmed) or blank (not yet).
void ExpectEveryByteOldOrNew(const std::string& chip, const std::string& image) {
  ASSERT_EQ(chip.size(), image.size());
  for (size_t k = 0; k < chip.size(); ++k) {
    ASSERT_TRUE(chip[k] == image[k] || chip[k] == '\xFF') << "byte " << Hex(k, 6);
  }
}

// The settings as the test leaves them, and as the program writes them back: a wind-down
// writes them, an emergency end does not.
const char kConfigOnDisk[] = "888 port\r\n1\r\ndata.bin\r\n0\r\n";
const char kConfigWritten[] = "888\r\n1\r\ndata.bin\r\n0\r\n";
const std::set<std::string> kFilesAfterwards = {"CONFIG.VLK", "TYPEFILE.VLK", "chip.bin",
                                                "data.bin", "trace.txt"};

// A scenario with a 64 KiB device of 1 ms pulses, its image loaded, programming under
// way past the first bytes.
struct ProgrammingRun {
  explicit ProgrammingRun(int32_t deviceBytes = kChipBytes, uint8_t sizeCode = 16)
      : image(Image(deviceBytes)) {
    run.settings.push_back("VELKOR_TRACE=trace.txt");
    run.settings.push_back("VELKOR_SIM_SIZE=" + std::to_string(deviceBytes / 1024) + "K");
    run.dir.WriteFile("data.bin", image);
    run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", sizeCode, 1));
    run.dir.WriteFile("CONFIG.VLK", kConfigOnDisk);
  }
  // Starts the program (as a job of its own when asked) and programming.
  void StartProgramming(bool asJob = false) {
    ASSERT_TRUE(Start(asJob)) << run.Screen();
    ASSERT_TRUE(run.WaitForMessage("File loaded OK.")) << run.Screen();
    ASSERT_TRUE(run.Press("p", "Program the device using current options, Y/N ?")) << run.Screen();
    run.Type("y");
    ASSERT_TRUE(run.pty->WatchUntil(
        [&] { return ProgressAddress(*run.pty) > kProgrammedBeforeSignal; }, kChipMs))
        << run.Screen();
    ASSERT_LT(ProgressAddress(*run.pty), static_cast<int32_t>(image.size()) - 0x1000)
        << "programming nearly done";
  }
  bool Start(bool asJob) {
    if (!asJob) return run.Start();
    run.pty = std::make_unique<PtyHarness>();
    run.pty->RunAsJob();
    if (!run.pty->Start(VELKOR_BINARY, {}, run.Environment(), run.dir.Path())) return false;
    return run.pty->WaitUntil(
        [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStartMs);
  }
  std::string Chip() const { return run.dir.ReadFile("chip.bin"); }
  std::string Trace() const { return run.dir.ReadFile("trace.txt"); }

  Scenario run;
  std::string image;
};

// The test name of a signal parameter: TERM, HUP, ... or Sig35.
std::string SignalName(const testing::TestParamInfo<int>& param) {
  const char* name = sigabbrev_np(param.param);
  return name != nullptr ? name : "Sig" + std::to_string(param.param);
}

class QuitSignalE2e : public testing::TestWithParam<int> {};

TEST_P(QuitSignalE2e, DuringProgrammingWindsDownAndEndsByTheSignal) {
  ProgrammingRun p;
  ASSERT_NO_FATAL_FAILURE(p.StartProgramming());

  p.run.pty->Signal(GetParam());
  ASSERT_TRUE(p.run.pty->WaitForExit(kStepMs)) << p.run.Screen();
  EXPECT_EQ(p.run.pty->TermSignal(), GetParam());

  ExpectTerminalRestored(*p.run.pty, true);
  ExpectProgrammerIdle(p.Trace());
  const std::string chip = p.Chip();
  ExpectProgrammedThenBlank(chip.substr(0, p.image.size()), p.image,
                            static_cast<size_t>(kProgrammedBeforeSignal));
  EXPECT_TRUE(p.run.dir.ReadFile("data.bin") == p.image) << "the data file changed";
  EXPECT_EQ(p.run.dir.ReadFile("CONFIG.VLK"), kConfigWritten);
  EXPECT_EQ(p.run.dir.Names(), kFilesAfterwards);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalE2e,
                         testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGXCPU, SIGRTMIN + 1),
                         SignalName);

class CrashSignalE2e : public testing::TestWithParam<int> {};

TEST_P(CrashSignalE2e, DuringProgrammingLeavesTheProgrammerIdleAndTheTerminalUsable) {
  ProgrammingRun p;
  ASSERT_NO_FATAL_FAILURE(p.StartProgramming());

  p.run.pty->Signal(GetParam());
  ASSERT_TRUE(p.run.pty->WaitForExit(kStepMs)) << p.run.Screen();
  EXPECT_EQ(p.run.pty->TermSignal(), GetParam());

  ExpectTerminalRestored(*p.run.pty, false);
  ExpectProgrammerIdle(p.Trace());
  ExpectEveryByteOldOrNew(p.Chip(), p.image);
  EXPECT_NE(FirstDifference(p.Chip(), p.image), 0u) << "nothing was programmed";
  EXPECT_EQ(p.run.dir.ReadFile("CONFIG.VLK"), kConfigOnDisk);
  EXPECT_EQ(p.run.dir.Names(), kFilesAfterwards);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignalE2e, testing::Values(SIGSEGV, SIGABRT, SIGBUS),
                         SignalName);

// SIGTSTP in the middle of programming: the device is programmed to its end, then the
// program stops with the programmer idle and the terminal handed back; SIGCONT brings
// the screen back as it was, and Q still ends the program normally.
TEST(StopSignalE2e, WaitsForTheOperationThenStopsAndComesBackOnContinue) {
  ProgrammingRun p(8192, 13);  // an 8 KiB device: programming takes seconds
  ASSERT_NO_FATAL_FAILURE(p.StartProgramming(true));

  p.run.pty->Signal(SIGTSTP);
  ASSERT_TRUE(p.run.pty->WatchUntil([&] { return p.run.pty->Stopped(); }, kChipMs))
      << p.run.Screen();
  p.run.pty->Settle();
  ExpectTerminalRestored(*p.run.pty, false);
  ExpectProgrammerIdle(p.Trace());
  const std::string chip = p.Chip();
  EXPECT_TRUE(chip.compare(0, p.image.size(), p.image) == 0) << "programming did not end";
  EXPECT_EQ(chip.find_first_not_of('\xFF', p.image.size()), std::string::npos);

  p.run.pty->Signal(SIGCONT);
  ASSERT_TRUE(p.run.WaitForMessage("Device has been programmed OK.")) << p.run.Screen();
  EXPECT_TRUE(p.run.pty->AltScreen());
  EXPECT_FALSE(p.run.pty->CursorVisible());
  EXPECT_EQ(p.run.pty->Text(5, 4, 1), "A") << p.run.Screen();
  EXPECT_EQ(p.run.dir.ReadFile("CONFIG.VLK"), kConfigOnDisk);
  ASSERT_TRUE(p.run.Quit()) << p.run.Screen();
  ExpectTerminalRestored(*p.run.pty, true);
  EXPECT_EQ(p.run.dir.ReadFile("CONFIG.VLK"), kConfigWritten);
}

// A terminal that goes away ends the program as SIGHUP does: settings written, status
// 128 + SIGHUP.
TEST(ClosedTerminalE2e, EndsAsAfterAHangUp) {
  ProgrammingRun p;
  ASSERT_TRUE(p.run.Start()) << p.run.Screen();
  ASSERT_TRUE(p.run.WaitForMessage("File loaded OK.")) << p.run.Screen();
  p.run.pty->CloseTerminal();
  ASSERT_TRUE(p.run.pty->WaitForExit(kStepMs));
  EXPECT_EQ(p.run.pty->TermSignal(), SIGHUP);
  EXPECT_EQ(p.run.dir.ReadFile("CONFIG.VLK"), kConfigWritten);
}

}  // namespace
