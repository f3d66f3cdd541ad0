// Both programs started with one of the standard descriptors closed, as `>&-` or `2>&-`
// leaves it: whatever the run writes to standard output or error must never reach the
// simulated chip file, which would otherwise be opened as that descriptor.
#include <gtest/gtest.h>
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

constexpr int32_t kChip = 8192;
const std::string kImage = Image(kChip);

// kImage with one byte changed, so a diff has a difference to list.
std::string ImageWithByte(int32_t address, char value) {
  std::string image = kImage;
  image[static_cast<size_t>(address)] = value;
  return image;
}

std::vector<std::string> SimEnvironment(const std::string& home) {
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(home);
  for (const char* s : {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=8K",
                        "VELKOR_SIM_VCC=5", "VELKOR_SIM_STRICT=1"}) {
    environment.push_back(s);
  }
  return environment;
}

struct ClosedCase {
  const char* name;
  int closedFd;
  const char* program;
  std::vector<std::string> args;
  int exitCode;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedDescriptor : public ::testing::TestWithParam<ClosedCase> {};

// velkor without a terminal refuses to start, with its reason on standard error.
const ClosedCase kCases[] = {
    {"VerifyNoInput", 0, VELKOR_BATCH_BINARY, {"--type", "1", "--quiet", "verify", "same.bin"}, 0},
    {"VerifyNoOutput", 1, VELKOR_BATCH_BINARY, {"--type", "1", "--quiet", "verify", "same.bin"}, 0},
    {"VerifyNoError", 2, VELKOR_BATCH_BINARY, {"--type", "1", "verify", "same.bin"}, 0},
    {"DiffNoInput", 0, VELKOR_BATCH_BINARY, {"--type", "1", "diff", "other.bin"}, 1},
    {"DiffNoOutput", 1, VELKOR_BATCH_BINARY, {"--type", "1", "diff", "other.bin"}, 1},
    {"DiffNoError", 2, VELKOR_BATCH_BINARY, {"--type", "1", "diff", "other.bin"}, 1},
    {"VelkorRefusedNoInput", 0, VELKOR_BINARY, {}, 2},
    {"VelkorRefusedNoOutput", 1, VELKOR_BINARY, {}, 2},
    {"VelkorRefusedNoError", 2, VELKOR_BINARY, {}, 2},
};

TEST_P(ClosedDescriptor, TheChipFileKeepsItsBytes) {
  const ClosedCase& c = GetParam();
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
  dir.WriteFile("chip.bin", kImage);
  dir.WriteFile("same.bin", kImage);
  dir.WriteFile("other.bin", ImageWithByte(0x456, '\xFF'));
  BatchProcess process;
  process.CloseDescriptor(c.closedFd);
  ASSERT_TRUE(process.Start(c.args, SimEnvironment(dir.Path()), dir.Path(), c.program));
  EXPECT_EQ(process.Finish().exitCode, c.exitCode);
  EXPECT_TRUE(dir.ReadFile("chip.bin") == kImage) << "the chip file was written";
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedDescriptor, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// velkor on its terminal with standard error closed: Q after a run that broke the
// hardware's rules reports the violations on standard error, which is not the chip.
TEST(ClosedDescriptorE2e, VelkorReportsViolationsAwayFromTheChip) {
  TempDirectory dir;
  // A 64 KiB type read on the 8 KiB chip uses another size's socket pattern.
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, 0));
  dir.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  dir.WriteFile("chip.bin", kImage);
  const std::vector<std::string> environment = SimEnvironment(dir.Path());
  const std::string program = VELKOR_BINARY;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string directory = dir.Path();
  PtyHarness pty;
  ASSERT_TRUE(pty.StartFunction(
      [&] {
        close(STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) return 126;
        execve(program.c_str(), argv.data(), envp.data());
        return 127;
      },
      {}));
  ASSERT_TRUE(pty.WaitForText("Last Message : ", journey::kStartMs)) << pty.ScreenText();
  pty.Send("b");
  ASSERT_TRUE(pty.WaitForText("Device FAILED Blank check.", journey::kChipMs))
      << pty.ScreenText();
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(journey::kStepMs)) << pty.ScreenText();
  EXPECT_EQ(pty.ExitCode(), 3);
  EXPECT_TRUE(dir.ReadFile("chip.bin") == kImage) << "the chip file was written";
}

}  // namespace
