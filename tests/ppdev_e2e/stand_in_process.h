// The ppdev stand-in as the journeys run it: started on /dev/parport0 (the empty file
// that testing/ppdev_fuse/in-namespace lays in its private /dev), with the chip
// settings of the scenario, and unmounted again, after which it has written what the
// port and the programmer were left holding.
#pragma once

#include <signal.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace ppdev_journey {

constexpr char kDevice[] = "/dev/parport0";
constexpr long kFuseMagic = 0x65735546;
constexpr long kTmpfsMagic = 0x01021994;

// What the stand-in was left holding, from its state line.
struct StandInState {
  int files = -1;
  int claimed = -1;
  unsigned signalLatch = 0x100;
  unsigned socketLatch = 0x100;
  unsigned dataLatch = 0x100;
  std::string enable;
  long long pulses = -1;
  long long violations = -1;
  long long written = -1;  // bytes given to write(), which the programs never use
  std::string line;
};

inline StandInState ParseState(const std::string& line) {
  StandInState s;
  s.line = line;
  char enable[8] = {};
  std::sscanf(line.c_str(), "files %d claimed %d signal %x socket %x data %x enable %7s "
              "pulses %lld violations %lld written %lld", &s.files, &s.claimed,
              &s.signalLatch, &s.socketLatch, &s.dataLatch, enable, &s.pulses, &s.violations,
              &s.written);
  s.enable = enable;
  return s;
}

class StandInProcess {
 public:
  ~StandInProcess() { Stop(); }

  // Starts the stand-in in directory with the VELKOR_SIM_* (and VELKOR_TRACE) settings
  // given, and waits until its file is mounted on /dev/parport0.
  bool Start(const std::string& directory, const std::vector<std::string>& settings) {
    // Outside the namespace /dev/parport0 may be a real port's file: never mount there.
    struct statfs procDev {};
    if (statfs("/proc/sys/dev", &procDev) != 0 || procDev.f_type != kTmpfsMagic) {
      ADD_FAILURE() << "run inside testing/ppdev_fuse/in-namespace";
      return false;
    }
    state_ = directory + "/standin.state";
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string program = VELKOR_STAND_IN_BINARY;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), state_.data(),
                            const_cast<char*>(kDevice), nullptr};
    child_ = fork();
    if (child_ < 0) return false;
    if (child_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    for (int tries = 0; tries < 500; ++tries) {
      struct statfs fs {};
      if (statfs(kDevice, &fs) == 0 && fs.f_type == kFuseMagic) return true;
      if (waitpid(child_, nullptr, WNOHANG) == child_) {
        child_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Unmounts the file, waits for the stand-in to end and returns its state line.
  StandInState Stop() {
    if (child_ < 0) return {};
    // A program that has just died may still be closing the file; the unmount waits.
    for (int tries = 0; tries < 500 && umount2(kDevice, 0) != 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    exitedCleanly_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string line;
    if (std::FILE* in = std::fopen(state_.c_str(), "r")) {
      char buffer[256] = {};
      if (std::fgets(buffer, sizeof buffer, in)) line = buffer;
      std::fclose(in);
    }
    return ParseState(line);
  }

  bool ExitedCleanly() const { return exitedCleanly_; }

 private:
  pid_t child_ = -1;
  std::string state_;
  bool exitedCleanly_ = false;
};

}  // namespace ppdev_journey
