// velkor-batch when what it writes cannot be written: standard output on a full device.
// A lost write is never a success: status 2 (or the higher status the run had), the
// reason on standard error.
#include <gtest/gtest.h>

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

}  // namespace
