// Runs build/velkor-batch (or build/velkor, without a terminal) in a directory with
// exactly the environment given, its standard output and error caught, and reports how
// it ended. Several runs may go on
// at once from different threads (each process calibrates its own timer).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct BatchRunResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;     // the signal that ended it, 0 when it exited
};

class BatchProcess {
 public:
  // Starts velkor-batch (or program) with args in directory; false when it cannot start.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             const std::string& directory, const std::string& program = VELKOR_BATCH_BINARY);
  // Before Start: standard output goes to path (such as /dev/full) instead of the pipe.
  void SetStandardOutput(const std::string& path) { outPath_ = path; }
  // Before Start: the program starts with descriptor fd (0, 1 or 2) closed, as `>&-`
  // leaves it; what it would have written there is not caught.
  void CloseDescriptor(int fd) { closed_.push_back(fd); }
  // Before Start: the child runs with this resource limit (soft and hard).
  void SetLimit(int resource, rlim_t value) { limits_.push_back({resource, value}); }
  void Signal(int signal);
  // Reads its output to the end and waits for it.
  BatchRunResult Finish();

 private:
  pid_t child_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string outPath_;
  struct Limit {
    int resource;
    rlim_t value;
  };
  std::vector<Limit> limits_;
  std::vector<int> closed_;
};

// Starts, finishes and reports one run (of velkor-batch unless program is given).
BatchRunResult RunBatchProgram(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& directory,
                               const std::string& program = VELKOR_BATCH_BINARY);
