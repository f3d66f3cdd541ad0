// The batch program's runner: fork, exec, two pipes drained with poll, waitpid.
#include "e2e/batch_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Runs one child program and hands back its output and how it ended. Start forks and keeps the
// read ends of two pipes; Finish drains both to end of file, then reaps the child, so it needs a
// Start that returned true. The output path, closed descriptors and limits must be set before
// Start, since the child applies them between fork and exec.
bool BatchProcess::Start(const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& directory, const std::string& program) {
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(errPipe, O_CLOEXEC) != 0) return false;
  // Everything the child needs is made before the fork: after it, in a process with
  // other threads, only async-signal-safe calls are allowed.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  child_ = fork();
  if (child_ < 0) return false;
  if (child_ == 0) {
    const int out = outPath_.empty() ? outPipe[1] : open(outPath_.c_str(), O_WRONLY);
    dup2(out, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // Closed after the dup2 calls, which would otherwise open 1 and 2 again.
    for (int fd : closed_) close(fd);
    for (const Limit& limit : limits_) {
      const rlimit value{limit.value, limit.value};
      setrlimit(limit.resource, &value);
    }
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // With a write end still open here, Finish would never read end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  return true;
}

void BatchProcess::Signal(int signal) {
  if (child_ > 0) kill(child_, signal);
}

BatchRunResult BatchProcess::Finish() {
  BatchRunResult result;
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once it is full.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips a negative descriptor and sets its revents to 0.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit status 2 gives exitCode 2 and signal 0; death by SIGTERM leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Keeps a later Signal from reaching a process that has been given the same id.
  child_ = -1;
  return result;
}

BatchRunResult RunBatchProgram(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& directory, const std::string& program) {
  BatchProcess process;
  if (!process.Start(args, environment, directory, program)) return {};
  return process.Finish();
}
