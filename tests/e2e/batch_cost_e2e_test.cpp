// What a velkor-batch run spends besides its work, seen in its trace: the timing is
// calibrated only for programming with Quick Pulse (whatever the pulse width), and the
// idle state before the operation is left out only for read, which configures the
// socket before it enables the programmer. The runs go on at the same time.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::TypeRecord;

// The type library: Quick Pulse at 0.1 ms and at 1 ms, and the 512K Quick Pulse.
std::string Library() {
  std::string quick512 = TypeRecord("Other", 13, 0);
  quick512[42] = 1;  // the algorithm byte
  return TypeRecord("Quick", 13, 0) + TypeRecord("Slow", 13, 1) + quick512;
}

struct Spent {
  bool calibrated = false;
  int64_t waitMs = 0;
};

Spent SpentIn(const std::string& trace) {
  Spent spent;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("loop-ns ", 0) == 0) spent.calibrated = true;
    if (line.rfind("ms ", 0) == 0) spent.waitMs += std::stoll(line.substr(3));
  }
  return spent;
}

TEST(BatchCostE2e, CalibratesOnlyForQuickPulseAndSkipsTheIdleStateOnlyBeforeRead) {
  struct Case {
    std::vector<std::string> args;
    bool calibrated;
    int64_t waitMs;  // the 50 ms settle waits of the run's line changes
  };
  const Case cases[] = {
      {{"--type", "1", "blank"}, false, 950},
      {{"--type", "1", "verify", "data.bin"}, false, 950},
      {{"--type", "1", "read", "out.bin"}, false, 750},
      {{"--type", "1", "crc"}, false, 750},
      {{"--type", "1", "program", "data.bin"}, true, 1250},
      {{"--type", "2", "program", "data.bin"}, true, 1250 + 2},  // a 1 ms pulse a byte
      {{"--type", "1", "auto", "data.bin"}, true, 2050},
      {{"--type", "3", "program", "data.bin"}, false, 1250},
  };
  std::vector<std::unique_ptr<TempDirectory>> dirs;
  std::vector<std::future<BatchRunResult>> runs;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<TempDirectory>());
    dirs.back()->WriteFile("TYPEFILE.VLK", Library());
    dirs.back()->WriteFile("data.bin", "\x12\x34");  // the two bytes of the range
    std::vector<std::string> args = {"--end", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    runs.push_back(std::async(std::launch::async, [args, path = dirs.back()->Path()] {
      return RunBatchProgram(
          args, {"VELKOR_PORT=sim", "VELKOR_SIM_SIZE=8K", "VELKOR_TRACE=trace.txt"}, path);
    }));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.args[2] + " of type " + c.args[1]);
    BatchRunResult result = runs[i].get();
    EXPECT_LE(result.exitCode, 1) << result.err;
    const Spent spent = SpentIn(dirs[i]->ReadFile("trace.txt"));
    EXPECT_EQ(spent.calibrated, c.calibrated);
    EXPECT_EQ(spent.waitMs, c.waitMs);
  }
}

}  // namespace
