// velkor-batch stopped by SIGTERM: diff and check in the middle of the walk, on a
// 512 KiB simulated chip where every byte differs from FILE, whose outcome line counts
// what the walk found up to the address it reached, never the whole-run text; and
// program during the timer's calibration, before the operation, which says so. The
// process ends by the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::TypeRecord;

constexpr size_t kChip = 512 * 1024;

struct StopCase {
  const char* command;
  std::string lineStart;  // then the counts and " up to Last Address.\tlast=xxxxxx\n"
};

// Runs velkor-batch COMMAND data.bin on a terminal (so its progress line shows), its
// standard output into out.txt; SIGTERM once the terminal shows the text shown. Returns the
// outcome line.
std::string StoppedRun(const TempDirectory& dir, const char* command, int& signal,
                       const char* shown = " B/s") {
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(dir.Path());
  for (const char* s : {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=512K"}) {
    environment.push_back(s);
  }
  const std::string program = VELKOR_BATCH_BINARY;
  const std::string out = dir.PathOf("out.txt");
  const std::vector<std::string> args = {program, "--type", "1", command, "data.bin"};
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string directory = dir.Path();
  PtyHarness pty;
  EXPECT_TRUE(pty.StartFunction(
      [&] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || chdir(directory.c_str()) != 0) return 126;
        execve(program.c_str(), argv.data(), envp.data());
        return 127;
      },
      {}));
  EXPECT_TRUE(pty.WatchUntil([&] { return pty.ScreenText().find(shown) != std::string::npos; },
                             journey::kStepMs))
      << pty.ScreenText();
  pty.Signal(SIGTERM);
  EXPECT_TRUE(pty.WaitForExit(journey::kStepMs));
  signal = pty.TermSignal();
  return dir.ReadFile("out.txt");
}

TEST(BatchStopsE2e, ASignalEndsDiffAndCheckWithWhatTheyFoundSoFar) {
  const StopCase cases[] = {
      {"diff", "Device differs in "},
      {"check", "Device checked up to Last Address: "},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.command);
    TempDirectory dir;
    dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C040", 19, 0));
    dir.WriteFile("chip.bin", std::string(kChip, '\0'));
    dir.WriteFile("data.bin", std::string(kChip, '\xFF'));
    int signal = 0;
    const std::string line = StoppedRun(dir, c.command, signal);
    EXPECT_EQ(signal, SIGTERM);
    ASSERT_EQ(line.rfind(c.lineStart, 0), 0u) << line;
    const size_t last = line.find("\tlast=");
    ASSERT_NE(last, std::string::npos) << line;
    const long reached = std::strtol(line.c_str() + last + 6, nullptr, 16);
    EXPECT_LT(reached, static_cast<long>(kChip) - 1) << "the walk was not stopped";
    // Every byte up to the one reached differs, and needs erasing.
    const std::string n = std::to_string(reached + 1);
    const std::string counts =
        std::string(c.command) == "diff"
            ? n + " bytes (" + std::to_string((reached + 1) * 8) + " bits: 0 1 where 0 was "
                  "wanted, " + std::to_string((reached + 1) * 8) + " 0 where 1 was wanted) up "
                  "to Last Address."
            : n + " bytes differ, " + n + " need a 0 turned to 1.";
    EXPECT_EQ(line.substr(c.lineStart.size(), last - c.lineStart.size()), counts) << line;
    EXPECT_TRUE(dir.ReadFile("chip.bin") == std::string(kChip, '\0'));
  }
}

TEST(BatchStopsE2e, ASignalBeforeTheOperationSaysItNeverStarted) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C040", 19, 0));
  dir.WriteFile("chip.bin", std::string(kChip, '\xFF'));
  dir.WriteFile("data.bin", std::string(kChip, '\0'));
  int signal = 0;
  // Programming with Quick Pulse calibrates its timer first.
  const std::string line = StoppedRun(dir, "program", signal, "calibrating");
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(line, "Stopped before the operation started.\tlast=000000\n");
  EXPECT_TRUE(dir.ReadFile("chip.bin") == std::string(kChip, '\xFF'));
}

}  // namespace
