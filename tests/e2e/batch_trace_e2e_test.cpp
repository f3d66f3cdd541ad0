// The batch program's programming makes the very hardware accesses of P in the
// interactive program: the same chip and file, each run traced, and the traces compared
// from the operation's first programmer reset to its last (the lines between the
// programming question's beep and the beep of its end). Busy loops and top-up waits are
// compared as kinds only, since each process calibrates its own timer; a top-up follows
// a loop only when the loop fell short, so top-ups are left out, and so are the
// measured pulse figures, which depend on the machine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"

namespace {

using namespace journey;

constexpr int32_t kChip = 8192;

// The lines of a trace between its first "beep" and the next one, each busy loop as
// "a loop", without the microsecond top-ups and the pulse figures.
std::vector<std::string> OperationSlice(const std::string& trace) {
  std::vector<std::string> slice;
  std::istringstream lines(trace);
  int beeps = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "beep") {
      if (++beeps == 2) break;
      continue;
    }
    if (beeps != 1) continue;
    if (line.rfind("loop ", 0) == 0) line = "a loop";
    if (line.rfind("us ", 0) == 0 || line.rfind("pulses ", 0) == 0) continue;
    slice.push_back(line);
  }
  return slice;
}

// The directory both programs start in: the type library, the settings naming type 1
// and the data file, a blank chip.
void Prepare(TempDirectory& dir, const std::string& image) {
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0, 5));
  dir.WriteFile("CONFIG.VLK", "888\r\n1\r\ndata.bin\r\n0\r\n");
  dir.WriteFile("data.bin", image);
}

TEST(BatchTraceE2e, ProgramMakesTheSameAccessesAsPInTheInteractiveProgram) {
  const std::string image = Image(kChip);
  const std::vector<std::string> simulator = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                              "VELKOR_SIM_SIZE=8K", "VELKOR_SIM_VCC=5",
                                              "VELKOR_SIM_PULSES=2",
                                              "VELKOR_TRACE=trace.txt"};
  TempDirectory batchDir;
  Prepare(batchDir, image);
  BatchProcess batch;
  ASSERT_TRUE(batch.Start({"program", "data.bin"}, simulator, batchDir.Path()));

  TempDirectory interactiveDir;
  Prepare(interactiveDir, image);
  PtyHarness pty;
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(interactiveDir.Path());
  environment.insert(environment.end(), simulator.begin(), simulator.end());
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, environment, interactiveDir.Path()));
  auto lastMessage = [&] { return TrimRight(pty.Text(20, kLastMessageRow, 61)); };
  ASSERT_TRUE(pty.WaitUntil([&] { return lastMessage() == "File loaded OK."; }, kStartMs))
      << pty.ScreenText();
  pty.Send("p");
  ASSERT_TRUE(pty.WaitUntil(
      [&] { return lastMessage() == "Program the device using current options, Y/N ?"; },
      kStepMs))
      << pty.ScreenText();
  pty.Send("y");
  ASSERT_TRUE(pty.WaitUntil([&] { return lastMessage() == "Device has been programmed OK."; },
                            kChipMs))
      << pty.ScreenText();
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kStepMs));

  BatchRunResult result = batch.Finish();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Device has been programmed OK.\tlast=001fff\n");
  EXPECT_TRUE(batchDir.ReadFile("chip.bin") == image);
  EXPECT_TRUE(interactiveDir.ReadFile("chip.bin") == image);

  const std::string batchTrace = batchDir.ReadFile("trace.txt");
  const std::string interactiveTrace = interactiveDir.ReadFile("trace.txt");
  // Both runs measured their two pulses a byte.
  for (const std::string* trace : {&batchTrace, &interactiveTrace}) {
    EXPECT_NE(trace->find("\npulses 16384 median_us "), std::string::npos);
  }
  EXPECT_NE(result.err.find("velkor-batch: pulses 16384 median_us "), std::string::npos)
      << result.err;
  const std::vector<std::string> batchSlice = OperationSlice(batchTrace);
  const std::vector<std::string> interactiveSlice = OperationSlice(interactiveTrace);
  // Two pulses and a read-back for each of the 8192 bytes, at the least.
  ASSERT_GT(interactiveSlice.size(), 8192u * 20);
  ASSERT_EQ(batchSlice.size(), interactiveSlice.size());
  for (size_t i = 0; i < batchSlice.size(); ++i) {
    ASSERT_EQ(batchSlice[i], interactiveSlice[i]) << "first difference at line " << i;
  }
}

// The batch program leaves the programmer idle after the operation as the interactive
// program's idle loop keeps it: the read socket configuration, then the reset.
TEST(BatchTraceE2e, TraceEndsWithTheReadSocketAndAReset) {
  TempDirectory dir;
  Prepare(dir, Image(kChip));
  dir.WriteFile("chip.bin", std::string(kChip, '\x00'));
  BatchRunResult result = RunBatchProgram(
      {"blank"}, {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_TRACE=trace.txt"},
      dir.Path());
  ASSERT_EQ(result.exitCode, 1) << result.err;
  const std::string trace = dir.ReadFile("trace.txt");
  // The failed blank check leaves the programmer enabled; the run still ends with the
  // enable off and the data latch written 0, after the last beep.
  const size_t beep = trace.rfind("beep\n");
  ASSERT_NE(beep, std::string::npos);
  const std::string tail = trace.substr(beep);
  EXPECT_NE(tail.find("ms 50\n"), std::string::npos);
  const size_t lastControl = tail.rfind("w 37a ");
  ASSERT_NE(lastControl, std::string::npos);
  EXPECT_NE(std::stoi(tail.substr(lastControl + 6, 2), nullptr, 16) & 0x08, 0);
}

}  // namespace
