// velkor-batch blocked in a write of its own output, to a reader that stopped reading:
// a quit signal still ends it, by that signal, with the rest of the output dropped, and
// the chip lock is released, so the next run on the same chip file goes ahead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::TypeRecord;

constexpr size_t kChip = 512 * 1024;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

std::vector<std::string> Environment() {
  return {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=512K"};
}

TEST(BlockedOutputE2e, AQuitSignalEndsARunBlockedWritingItsListing) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C040", 19, 0));
  dir.WriteFile("chip.bin", std::string(kChip, '\0'));
  dir.WriteFile("data.bin", std::string(kChip, '\xFF'));
  // Standard error into a pipe nobody reads: the listing of 512 Ki bytes fills it.
  int errPipe[2];
  ASSERT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
  const std::string program = VELKOR_BATCH_BINARY;
  const std::string out = dir.PathOf("out.txt");
  const std::string directory = dir.Path();
  std::vector<std::string> args = {program, "--type", "1", "--quiet", "--all", "diff",
                                   "data.bin"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = Environment();
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(errPipe[1], STDERR_FILENO) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(errPipe[1]);
  // Blocked once the pipe holds all it can (64 KiB on Linux) and nothing more comes.
  int held = 0;
  int lastHeld = -1;
  for (int waited = 0; waited < journey::kStepMs; waited += 100) {
    usleep(100 * 1000);
    ASSERT_EQ(ioctl(errPipe[0], FIONREAD, &held), 0);
    if (held >= 65536 && held == lastHeld) break;
    lastHeld = held;
  }
  ASSERT_GE(held, 65536) << "the listing never filled the pipe";
  kill(child, SIGTERM);
  const int64_t signalled = NowMs();
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && NowMs() - signalled < 5000) {
    usleep(1000);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    close(errPipe[0]);
    FAIL() << "SIGTERM did not end the run blocked in its write";
  }
  close(errPipe[0]);
  RecordProperty("quit_to_exit_ms", static_cast<int>(NowMs() - signalled));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // The device work was done: the outcome line is the whole run's.
  EXPECT_EQ(dir.ReadFile("out.txt").rfind("Device differs in 524288 bytes", 0), 0u)
      << dir.ReadFile("out.txt");
  // The lock went with the process.
  const BatchRunResult next = RunBatchProgram({"--type", "1", "blank"}, Environment(),
                                              dir.Path());
  EXPECT_EQ(next.exitCode, 1) << next.err;
  EXPECT_EQ(next.out, "Device FAILED Blank check.\tlast=000000\n");
}

}  // namespace
