// velkor-batch with VELKOR_RT=1 on the simulator: its device operation runs as a
// real-time task with its memory locked, and leaves both behind when it ends. The
// process is watched from outside through /proc while it programs; its standard output
// is a pipe filled beforehand, so once the operation is over it waits in its first
// write, where the policy after the operation can be read at leisure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

// Why this process may not switch to SCHED_FIFO, or empty when it may (tried on the
// test itself and undone at once).
std::string WhyNoRealTime() {
  sched_param saved{};
  const int policy = sched_getscheduler(0);
  sched_getparam(0, &saved);
  sched_param param{};
  param.sched_priority = 1;
  if (sched_setscheduler(0, SCHED_FIFO, &param) != 0) {
    return std::string("SCHED_FIFO refused here: ") + std::strerror(errno);
  }
  sched_setscheduler(0, policy, &saved);
  return "";
}

// Whether mlockall may lock a process's memory: root, or no RLIMIT_MEMLOCK, and not
// under AddressSanitizer, whose shadow memory no limit lets a process lock (the program
// then goes on unlocked, as it should).
bool MayLockMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  rlimit limit{};
  return geteuid() == 0 || (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 &&
                            limit.rlim_cur == RLIM_INFINITY);
#endif
}

// What /proc says of a process: its scheduling policy and locked memory in kB; a
// policy of -1 once it has gone.
struct SchedulingSeen {
  int policy = -1;
  long lockedKb = 0;
};

SchedulingSeen Look(pid_t pid) {
  SchedulingSeen seen;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return seen;
  // Fields after the command: the state is field 3, the policy field 41.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int number = 3; number <= 41 && fields >> field; ++number) {
    if (number == 3 && field == "Z") return seen;
    if (number == 41) seen.policy = std::stoi(field);
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmLck:", 0) == 0) seen.lockedKb = std::stol(line.substr(6));
  }
  return seen;
}

// Polls every half millisecond until done says so or the process has gone.
template <typename Done>
SchedulingSeen WatchUntil(pid_t pid, Done done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  SchedulingSeen seen;
  while (std::chrono::steady_clock::now() < end) {
    seen = Look(pid);
    if (seen.policy < 0 || done(seen)) return seen;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return seen;
}

// A pipe whose buffer is already full, so that its writer waits in its first write.
bool FullPipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const int flags = fcntl(fds[1], F_GETFL);
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, '.');
  while (write(fds[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, flags);
  return errno == EAGAIN;
}

TEST(BatchRealTime, AnOperationRunsAsARealTimeTaskAndLeavesItAfter) {
  const std::string why = WhyNoRealTime();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", journey::TypeRecord("27C64", 13, 0));
  dir.WriteFile("data.bin", std::string(8192, '\x5a'));
  int out[2];
  ASSERT_TRUE(FullPipe(out));
  const std::string program = VELKOR_BATCH_BINARY;
  std::vector<std::string> args = {program, "--type", "1", "--quiet", "program", "data.bin"};
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + dir.Path(),
                                          "VELKOR_PORT=sim", "VELKOR_RT=1",
                                          "VELKOR_SIM_SIZE=8K"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string directory = dir.Path();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);

  // The policy is set a moment before the memory is locked: both are waited for.
  const bool locks = MayLockMemory();
  const SchedulingSeen during = WatchUntil(
      child,
      [locks](const SchedulingSeen& s) {
        return s.policy == SCHED_FIFO && (!locks || s.lockedKb > 0);
      },
      20000);
  EXPECT_EQ(during.policy, SCHED_FIFO) << "never seen as a real-time task";
  if (locks) {
    EXPECT_GT(during.lockedKb, 0) << "memory not locked during the operation";
  }
  // The output waits behind the full pipe: the operation is over by then.
  const SchedulingSeen after = WatchUntil(
      child, [](const SchedulingSeen& s) { return s.policy != SCHED_FIFO && s.lockedKb == 0; },
      10000);
  EXPECT_EQ(after.policy, SCHED_OTHER);
  EXPECT_EQ(after.lockedKb, 0);

  char buffer[4096];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
