// Runs build/velkor-batch (or build/velkor, without a terminal) in a directory with
// exactly the environment given, its standard output and error caught, and reports how
// it ended. Several runs may go on
// at once from different threads (each process calibrates its own timer).
#pragma once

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
  void Signal(int signal);
  // Reads its output to the end and waits for it.
  BatchRunResult Finish();

 private:
  pid_t child_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
};

// Starts, finishes and reports one run (of velkor-batch unless program is given).
BatchRunResult RunBatchProgram(const std::vector<std::string>& args,
                               const std::vector<std::string>& environment,
                               const std::string& directory,
                               const std::string& program = VELKOR_BATCH_BINARY);
