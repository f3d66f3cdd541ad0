// A quit signal during a programming pulse of 20 s, sent to build/velkor on a
// pseudo-terminal with the port traced: the pulse ends with the 99 ms piece under way,
// the programmer is put back to idle and the program exits, all within a bound far
// below the pulse's width.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

// The values of the trace's "ms N" lines, in order.
std::vector<long> WaitLines(const std::string& trace) {
  std::vector<long> waits;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ms ", 0) == 0) waits.push_back(std::strtol(line.c_str() + 3, nullptr, 10));
  }
  return waits;
}

TEST(PulseE2e, AQuitSignalEndsALongPulseAtOnce) {
  constexpr long kPulseMs = 20000;
  Scenario run;
  run.settings.push_back("VELKOR_TRACE=trace.txt");
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, kPulseMs, 1));
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  ASSERT_TRUE(run.Start()) << run.Screen();
  ASSERT_TRUE(run.Press("p", "Program the device using current options, Y/N ?")) << run.Screen();
  run.Type("y");
  ASSERT_TRUE(run.WaitForText("Programming Device. Please Wait...")) << run.Screen();
  // The set-up takes about 350 ms; then the first pulse is on.
  run.pty->Pump(1000);

  const auto signalled = std::chrono::steady_clock::now();
  run.pty->Signal(SIGTERM);
  ASSERT_TRUE(run.pty->WaitForExit(kStepMs)) << run.Screen();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - signalled);
  // A 99 ms piece, the read socket configuration and the reset (300 ms), the way out.
  EXPECT_LT(took.count(), 2000);

  std::vector<long> waits = WaitLines(run.dir.ReadFile("trace.txt"));
  long pulse = 0;
  for (long ms : waits) pulse = ms > pulse ? ms : pulse;
  EXPECT_GE(pulse, 99);
  EXPECT_LT(pulse, kPulseMs);
  EXPECT_EQ(pulse % 99, 0) << "an interrupted pulse is whole pieces";
}

}  // namespace
