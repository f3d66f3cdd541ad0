// velkor-batch for boards as processes on the strict simulator: a random 16-bit image
// split into two 27C256 and read back, images through shell pipelines, and processes
// that append to one bench log at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string RandomImage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string image(size, '\0');
  for (char& c : image) c = static_cast<char>(random() & 0xFF);
  return image;
}

// The simulator's settings for a chip file of size KiB, strict.
std::vector<std::string> Simulator(const std::string& chip, int kib) {
  return {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=" + chip,
          "VELKOR_SIM_SIZE=" + std::to_string(kib) + "K", "VELKOR_SIM_STRICT=1",
          "VELKOR_TYPEFILE=" + std::string(VELKOR_TYPE_FILE)};
}

// One command each puts the board's image into the even and the odd chip, and one each
// brings it back into one file, byte for byte.
TEST(BatchBoardsE2e, A16BitImageGoesIntoTwoChipsAndComesBack) {
  TempDirectory dir;
  const std::string board = RandomImage(65536, 36);
  dir.WriteFile("board.bin", board);
  const char* const chips[] = {"even.bin", "odd.bin"};
  std::vector<std::future<BatchRunResult>> burns;
  for (int k = 0; k < 2; ++k) {
    burns.push_back(std::async(std::launch::async, [&, k] {
      return RunBatchProgram({"--quiet", "--type", "27C256", "--lane", std::to_string(k) + "/2",
                              "auto", "board.bin"},
                             Simulator(chips[k], 32), dir.Path());
    }));
  }
  for (auto& burn : burns) {
    const BatchRunResult result = burn.get();
    EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
  }
  std::string even, odd;
  for (size_t b = 0; b < board.size(); b += 2) {
    even += board[b];
    odd += board[b + 1];
  }
  EXPECT_EQ(ReadWhole(dir.PathOf("even.bin")), even);
  EXPECT_EQ(ReadWhole(dir.PathOf("odd.bin")), odd);
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args = {"--type", "27C256", "--lane", std::to_string(k) + "/2",
                                     "read", "copy.bin"};
    if (k == 1) args.insert(args.begin(), "--force");
    const BatchRunResult result = RunBatchProgram(args, Simulator(chips[k], 32), dir.Path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Device contents read OK.\tlast=007fff\t" +
                              journey::SumFields(k == 0 ? even : odd) + "\n");
  }
  EXPECT_EQ(ReadWhole(dir.PathOf("copy.bin")), board);
}

std::string BuildDirectory() {
  const std::string binary = VELKOR_BATCH_BINARY;
  return binary.substr(0, binary.find_last_of('/'));
}

// "-" both ways in a shell pipeline: a chip read to standard output programs another
// from standard input, the outcome lines on standard error; HEX through --format.
TEST(BatchBoardsE2e, ImagesGoThroughPipes) {
  TempDirectory dir;
  const std::string image = RandomImage(8192, 7);
  dir.WriteFile("a.bin", image);
  const std::vector<std::string> environment = {
      "PATH=" + BuildDirectory() + ":/usr/bin:/bin", "VELKOR_PORT=sim", "VELKOR_SIM_SIZE=8K",
      "VELKOR_SIM_STRICT=1", "VELKOR_TYPEFILE=" + std::string(VELKOR_TYPE_FILE)};
  const std::string script =
      "export VELKOR_SIM_CHIP=a.bin; velkor-batch --type 27C64 read - |"
      " VELKOR_SIM_CHIP=b.bin velkor-batch --quiet --type 27C64 auto - &&"
      " velkor-batch --type 27C64 --start 1000 --format hex read - |"
      " VELKOR_SIM_CHIP=b.bin velkor-batch --type 27C64 --start 1000 --format hex compare -";
  const BatchRunResult result = RunBatchProgram({"-c", script}, environment, dir.Path(),
                                                "/bin/bash");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Device Blank checked, Programmed and Compared OK\tlast=001fff\n"
            "Device compares with memory OK.\tlast=001fff\n");
  EXPECT_EQ(result.err,
            "Device contents read OK.\tlast=001fff\t" + journey::SumFields(image) + "\n" +
                "Device contents read OK.\tlast=001fff\t" +
                journey::SumFields(image.substr(0x1000)) + "\n");
  EXPECT_EQ(ReadWhole(dir.PathOf("b.bin")), image);
}

// Processes that log to one file at once leave one header and one whole line each.
TEST(BatchBoardsE2e, ProcessesAppendingAtOnceLeaveWholeLines) {
  TempDirectory dir;
  dir.WriteFile("rom.bin", journey::Image(8192));
  constexpr int kProcesses = 16;
  std::vector<std::future<BatchRunResult>> runs;
  for (int p = 0; p < kProcesses; ++p) {
    runs.push_back(std::async(std::launch::async, [&dir, p] {
      // Every other one names a file the device run cannot take, for lines that differ.
      const std::string file = p % 2 == 0 ? "rom.bin" : "missing.bin";
      return RunBatchProgram({"--log", "bench.log", "--type", "27C64", "crc", file},
                             Simulator("chip" + std::to_string(p) + ".bin", 8), dir.Path());
    }));
  }
  for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(runs[p].get().exitCode, p % 2 == 0 ? 0 : 2);
  std::istringstream log(ReadWhole(dir.PathOf("bench.log")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kProcesses + 1));
  EXPECT_EQ(lines[0],
            "time\tcommand\tpart\tfile\trange\tlane\tcrc\tcrc32\tsum16\tfailed\tmessage\tstatus");
  int good = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
    const size_t fields = line.find("\tcrc\t27C64\t");
    EXPECT_NE(fields, std::string::npos) << line;
    if (line.ends_with("\trom.bin\t000000-001fff\t\t" + journey::Hex(journey::Xmodem(
                           journey::Image(8192)), 4) + "\t" +
                       journey::Hex(journey::Crc32(journey::Image(8192)), 8) + "\t" +
                       journey::Hex(journey::Sum16(journey::Image(8192)), 4) +
                       "\t\tFile loaded OK.\t0")) {
      ++good;
    } else {
      EXPECT_TRUE(line.ends_with(
          "\tmissing.bin\t000000-001fff\t\t\t\t\t\tmissing.bin: Filename not found.\t2"))
          << line;
    }
  }
  EXPECT_EQ(good, kProcesses / 2);
}

// A flaky cell named in the environment is caught by repeated reads: status 1, the
// byte on standard error, no file; the same chip without it reads steadily.
TEST(BatchBoardsE2e, PassesCatchAFlakyCellOfTheSimulator) {
  TempDirectory dir;
  dir.WriteFile("chip.bin", journey::Image(8192));
  std::vector<std::string> flaky = Simulator("chip.bin", 8);
  flaky.push_back("VELKOR_SIM_FLAKY=1234");
  const BatchRunResult caught =
      RunBatchProgram({"--type", "27C64", "--passes", "3", "read", "dump.bin"}, flaky, dir.Path());
  EXPECT_EQ(caught.exitCode, 1);
  const auto cell = static_cast<uint8_t>(journey::Image(8192)[0x1234]);
  EXPECT_EQ(caught.err, "001234 " + journey::Hex(cell, 2) + " " + journey::Hex(cell ^ 0x80, 2) +
                            "\n");
  EXPECT_EQ(caught.out.rfind("Device reads differ between passes in 1 bytes, first at 001234.\t",
                             0),
            0u)
      << caught.out;
  EXPECT_FALSE(std::ifstream(dir.PathOf("dump.bin")).good());
  const BatchRunResult steady = RunBatchProgram(
      {"--type", "27C64", "--passes", "3", "read", "dump.bin"}, Simulator("chip.bin", 8),
      dir.Path());
  EXPECT_EQ(steady.exitCode, 0) << steady.err;
  EXPECT_EQ(ReadWhole(dir.PathOf("dump.bin")), journey::Image(8192));
}

// A log that cannot be written fails the run with status 2 after the device work,
// whose outcome is still printed; a higher status stands.
TEST(BatchBoardsE2e, ALogThatCannotBeWrittenEndsWithStatusTwo) {
  TempDirectory dir;
  const BatchRunResult blank = RunBatchProgram({"--log", ".", "--type", "27C64", "blank"},
                                               Simulator("chip.bin", 8), dir.Path());
  EXPECT_EQ(blank.exitCode, 2);
  EXPECT_EQ(blank.out, "Device is BLANK\tlast=001fff\n");
  EXPECT_EQ(blank.err.rfind("velkor-batch: --log .: ", 0), 0u) << blank.err;
  dir.WriteFile("rom.bin", journey::Image(8192));
  const BatchRunResult failing = RunBatchProgram(
      {"--log", "nowhere/bench.log", "--type", "27C64", "compare", "rom.bin"},
      Simulator("chip.bin", 8), dir.Path());
  EXPECT_EQ(failing.exitCode, 2);
  EXPECT_EQ(failing.out.rfind("Device does NOT compare with memory.", 0), 0u) << failing.out;
}

// A run that a bad setting ends before it starts still leaves its line.
TEST(BatchBoardsE2e, ARunRefusedAtItsSettingsIsLogged) {
  TempDirectory dir;
  const BatchRunResult result = RunBatchProgram(
      {"--log", "bench.log", "--type", "27C64", "blank"},
      {"VELKOR_PORT=sim", "VELKOR_SIM_SIZE=3K", "VELKOR_TYPEFILE=" + std::string(VELKOR_TYPE_FILE)},
      dir.Path());
  EXPECT_EQ(result.exitCode, 2);
  const std::string log = ReadWhole(dir.PathOf("bench.log"));
  EXPECT_TRUE(log.ends_with("\tblank\t\t\t\t\t\t\t\t\tVELKOR_SIM_SIZE: \"3K\" is not one of 8K 16K "
                            "32K 64K 128K 256K 512K\t2\n"))
      << log;
}

}  // namespace
