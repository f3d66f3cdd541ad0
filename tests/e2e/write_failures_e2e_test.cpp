// The programs when what they write cannot be written: standard output on a full
// device, a trace on a full device or beyond the file-size limit, the simulated chip
// file beyond the file-size limit. A lost write is never
// a success: status 2 (or the higher status the run had), the reason on standard error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::Image;
using journey::TypeRecord;

const std::string kImage = Image(8192);

std::vector<std::string> SimEnvironment() {
  return {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=8K",
          "VELKOR_SIM_VCC=5"};
}

struct FullOutputCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // besides the simulated chip
  int exitCode;
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

const FullOutputCase kFullOutputCases[] = {
    {"CrcOfAFile", {"--type", "1", "crc", "data.bin"}, {}, 2},
    {"Types", {"types"}, {}, 2},
    {"Version", {"--version"}, {}, 2},
    {"VerifyThatPasses", {"--type", "1", "--quiet", "verify", "data.bin"}, {}, 2},
    // A 64 KiB type on the 8 KiB chip breaks a rule: the strict status 3 stands.
    {"StrictViolationStays", {"--type", "2", "blank"}, {"VELKOR_SIM_STRICT=1"}, 3},
};

class FullStandardOutput : public ::testing::TestWithParam<FullOutputCase> {};

TEST_P(FullStandardOutput, IsAFailureWithItsReason) {
  const FullOutputCase& c = GetParam();
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0) + TypeRecord("27C512", 16, 0));
  dir.WriteFile("chip.bin", kImage);
  dir.WriteFile("data.bin", kImage);
  std::vector<std::string> environment = SimEnvironment();
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  BatchProcess process;
  process.SetStandardOutput("/dev/full");
  ASSERT_TRUE(process.Start(c.args, environment, dir.Path()));
  const BatchRunResult result = process.Finish();
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE(result.err.find("velkor-batch: standard output: No space left on device\n"),
            std::string::npos)
      << result.err;
}

INSTANTIATE_TEST_SUITE_P(Runs, FullStandardOutput, ::testing::ValuesIn(kFullOutputCases),
                         [](const auto& run) { return std::string(run.param.name); });

struct TraceCase {
  const char* name;
  const char* trace;  // VELKOR_TRACE: full.txt and full.vcd lead to /dev/full
  rlim_t fileSizeLimit;
  const char* reason;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

const TraceCase kTraceCases[] = {
    {"TextTraceOnAFullDevice", "full.txt", RLIM_INFINITY, "No space left on device"},
    {"WaveformOnAFullDevice", "full.vcd", RLIM_INFINITY, "No space left on device"},
    {"TextTraceBeyondTheFileSizeLimit", "trace.txt", 4096, "File too large"},
};

class FailingTrace : public ::testing::TestWithParam<TraceCase> {};

// The run itself goes to its end; the trace's loss is told after the clean-up.
TEST_P(FailingTrace, EndsTheBatchRunWithStatusTwoAndTheReason) {
  const TraceCase& c = GetParam();
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
  dir.WriteFile("chip.bin", std::string(8192, '\xFF'));  // the whole walk: a long trace
  ASSERT_EQ(symlink("/dev/full", dir.PathOf("full.txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", dir.PathOf("full.vcd").c_str()), 0);
  std::vector<std::string> environment = SimEnvironment();
  environment.push_back(std::string("VELKOR_TRACE=") + c.trace);
  BatchProcess process;
  if (c.fileSizeLimit != RLIM_INFINITY) process.SetLimit(RLIMIT_FSIZE, c.fileSizeLimit);
  ASSERT_TRUE(process.Start({"--type", "1", "blank"}, environment, dir.Path()));
  const BatchRunResult result = process.Finish();
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.out, "Device is BLANK\tlast=001fff\n");
  EXPECT_EQ(result.err, std::string("velkor-batch: VELKOR_TRACE: ") + c.trace + ": " + c.reason +
                            "\n");
}

INSTANTIATE_TEST_SUITE_P(Runs, FailingTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& run) { return std::string(run.param.name); });

// velkor quits as the operator asks, then says that the trace lost lines, once the
// terminal is its own again, and ends with status 2 instead of 0.
TEST(FailingTraceE2e, VelkorSaysSoAfterQuitAndEndsWithStatusTwo) {
  journey::Scenario run;
  ASSERT_EQ(symlink("/dev/full", run.dir.PathOf("full.txt").c_str()), 0);
  run.settings.push_back("VELKOR_TRACE=full.txt");
  ASSERT_TRUE(run.Start()) << run.Screen();
  run.Type("q");
  ASSERT_TRUE(run.pty->WaitForExit(journey::kStepMs)) << run.Screen();
  EXPECT_EQ(run.pty->ExitCode(), 2);
  EXPECT_FALSE(run.pty->AltScreen());
  EXPECT_NE(run.Screen().find("velkor: VELKOR_TRACE: full.txt: No space left on device"),
            std::string::npos)
      << run.Screen();
}

// The chip file cannot take a byte past the limit: the port fails there, and nothing
// past it is reported programmed or compared.
TEST(ChipFileBeyondTheLimitE2e, IsAFailedPortAtTheAddressReached) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
  dir.WriteFile("chip.bin", std::string(8192, '\xFF'));
  dir.WriteFile("data.bin", kImage);
  BatchProcess process;
  process.SetLimit(RLIMIT_FSIZE, 4096);
  ASSERT_TRUE(process.Start({"--type", "1", "--quiet", "auto", "data.bin"}, SimEnvironment(),
                            dir.Path()));
  const BatchRunResult result = process.Finish();
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.out, "Port 378 failed: File too large.\tlast=001000\n");
  EXPECT_TRUE(dir.ReadFile("chip.bin") == kImage.substr(0, 4096) + std::string(4096, '\xFF'));
}

}  // namespace
