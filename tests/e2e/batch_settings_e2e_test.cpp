// Settings that cannot both hold, refused at start with status 2 and one line naming
// them, before any file is opened: an option given twice, two settings naming one file
// (the trace, the chip file, FILE), and a FILE that is there but is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::Image;
using journey::TypeRecord;

// Each row of kCases is one run that must be refused: the test fills a fresh directory, starts the
// program there with the row's arguments and environment, and compares the status, both outputs
// and the chip file. The image written to the chip file is also what it must hold afterwards.
const std::string kImage = Image(8192);

// Rows are filled in field order; one that stops before program runs the batch program.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> environment;  // besides the simulated chip in chip.bin
  std::string error;                     // standard error, whole
  const char* program = VELKOR_BATCH_BINARY;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Two names can differ as text and still mean one file: sub/../new.log is new.log, even before
// either exists. The message expected for ./CHIP.BIN shows it in lower case.
const RefusedCase kCases[] = {
    {"TraceIsTheChip", {"--type", "1", "blank"}, {"VELKOR_TRACE=chip.bin"},
     "velkor-batch: VELKOR_TRACE (chip.bin) and VELKOR_SIM_CHIP (chip.bin) name the same "
     "file\n"},
    {"TraceIsTheChipThroughALink", {"--type", "1", "blank"}, {"VELKOR_TRACE=link.bin"},
     "velkor-batch: VELKOR_TRACE (link.bin) and VELKOR_SIM_CHIP (chip.bin) name the same "
     "file\n"},
    {"FileIsTheChip", {"--type", "1", "verify", "./CHIP.BIN"}, {},
     "velkor-batch: VELKOR_SIM_CHIP (chip.bin) and FILE (./chip.bin) name the same file\n"},
    {"NewFileIsTheNewTrace", {"--type", "1", "read", "sub/../new.log"},
     {"VELKOR_TRACE=new.log"},
     "velkor-batch: VELKOR_TRACE (new.log) and FILE (sub/../new.log) name the same file\n"},
    {"VelkorTraceIsTheChip", {}, {"VELKOR_TRACE=./chip.bin"},
     "velkor: VELKOR_TRACE (./chip.bin) and VELKOR_SIM_CHIP (chip.bin) name the same file\n",
     VELKOR_BINARY},
    {"TypeGivenTwice", {"--type", "1", "--type", "3", "blank"}, {},
     "velkor-batch: --type given twice\nusage: velkor-batch [OPTIONS] COMMAND [FILE]\n"
     "(velkor-batch --help lists the commands and options)\n"},
    {"VerifyADirectory", {"--type", "1", "verify", "sub"}, {},
     "velkor-batch: sub is a directory\n"},
    {"ReadIntoADirectory", {"--type", "1", "--force", "read", "sub"}, {},
     "velkor-batch: sub is a directory\n"},
    {"VerifyAFifo", {"--type", "1", "verify", "fifo"}, {},
     "velkor-batch: fifo is not a regular file\n"},
    {"ReadIntoTheNullDevice", {"--type", "1", "--force", "read", "/dev/null"}, {},
     "velkor-batch: /dev/null is not a regular file\n"},
};

class RefusedSettings : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSettings, EndTheStartWithStatusTwoAndTheChipAsItWas) {
  const RefusedCase& c = GetParam();
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
  dir.WriteFile("chip.bin", kImage);
  dir.MakeDirectory("sub");
  // The target is relative to the link's own directory, so it reaches this run's chip.bin.
  ASSERT_EQ(symlink("chip.bin", dir.PathOf("link.bin").c_str()), 0);
  // Nothing ever writes to this FIFO, so a program that did a blocking open of it for reading
  // would hang, and Finish waits without a timeout.
  ASSERT_EQ(mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                          "VELKOR_SIM_SIZE=8K", "TERM=xterm"};
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  const BatchRunResult result = RunBatchProgram(c.args, environment, dir.Path(), c.program);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.error);
  // Compared inside EXPECT_TRUE, so a failure does not print two 8192-byte images.
  EXPECT_TRUE(dir.ReadFile("chip.bin") == kImage) << "the chip file was changed";
  // Matters for NewFileIsTheNewTrace, whose trace and FILE are both new.log: the refusal must come
  // before either is created.
  EXPECT_FALSE(dir.Exists("new.log"));
}

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Start, RefusedSettings, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
