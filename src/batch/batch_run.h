// velkor-batch's run, from start-up to the outcome line, on the same routines as the
// interactive program: the start-up order without the screen, the settings file read
// but never written, the type library, the data file load and save, the timing
// calibration (only where the operation runs calibrated loops), the device operations,
// and the programmer's idle state as the main menu keeps it between commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "batch/batch_image.h"
#include "batch/batch_options.h"
#include "batch/bench_log.h"
#include "core/context.h"

// The exit statuses.
namespace BatchStatus {
constexpr int kSuccess = 0;
constexpr int kDeviceFailed = 1;  // the device failed, or the image read could not be saved
constexpr int kSetUpError = 2;    // usage, environment, set-up, files before the device
constexpr int kPortFailed = 2;    // an access to the port failed during the device work
constexpr int kViolation = 3;     // the simulated programmer saw a protocol violation
constexpr int kSignalBase = 128;  // + the number of a quit signal
}  // namespace BatchStatus

struct BatchOutput {
  std::string standardOutput;
  std::string standardError;
  bool portUnavailable = false;  // the run ended because the port did not answer
  bool deviceReached = false;    // the operation ran on the device (the port is to park)
  std::string data;  // read -: the image for standard output (the outcome line then
                     // goes to standardError)
  BenchRecord bench; // what the run did, for --log
};

// Runs the command of options on ctx (whose questions are answered by the options) and
// returns its status, 0, 1 or 2. The outcome line, or the type lines, go to
// standardOutput; a set-up error goes to standardError (one line, or a line and the
// candidate types of an ambiguous name), and so do the measured pulses after a program
// or auto run that programmed (not with --quiet). portName, when not empty, leads the
// line of a port that is not available (the chip file that is held). calibrating,
// when given, is called as the timing calibration begins; standardInput gives the bytes
// of FILE "-".
int RunBatch(Context& ctx, const BatchOptions& options, BatchOutput& output,
             std::string_view portName = {}, const std::function<void()>& calibrating = {},
             const StandardInput& standardInput = {});

// The final status, by the precedence 128+n > 3 > 2 > 1 > 0: 128 + n after quit
// signal n; else 3 when protocol violations were seen; else the run's status.
int CombineExitStatus(int runStatus, int64_t violations, int quitSignal);
