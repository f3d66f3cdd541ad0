// Entry point of velkor-batch: the command line, the type library's file (VELKOR_TYPEFILE,
// the current directory's, else the installed standard library), the same port set-up as
// velkor (from VELKOR_PORT, VELKOR_SIM_* and VELKOR_TRACE), a headless console and
// keyboard, the questions answered by the options, one run, and the exit status.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "batch/batch_questions.h"
#include "batch/headless_keyboard.h"
#include "batch/headless_services.h"
#include "batch/progress_line.h"
#include "core/hex_string.h"
#include "devicetypes/type_library_source.h"
#include "hardware/emergency_idle.h"
#include "hardware/programmer_port.h"
#include "linux/linux_clock.h"
#include "linux/linux_memory.h"
#include "linux/linux_signals.h"
#include "linux/log_append.h"
#include "ports/parport_facts.h"
#include "ports/port_settings.h"
#include "linux/posix_file_system.h"
#include "linux/process_signals.h"
#include "linux/quit_bounded_output.h"
#include "linux/quit_signals.h"
#include "linux/standard_descriptors.h"
#include "linux/whole_transfer.h"

namespace {

// The standard library of the prefix the program was built for.
const std::string kInstalledTypeFile = VELKOR_INSTALLED_TYPE_FILE;

// The commands that name or list types, which mean nothing without a library.
bool NeedsTypeLibrary(const BatchOptions& options) {
  // Every command with a set-up selects a device type, from --type or CONFIG.VLK.
  const BatchCommandRow& row = CommandRow(options.command);
  return row.needsTypeLibrary || row.alone == nullptr || options.type || options.typeName;
}

// Once a quit signal has come, a blocked write of the run's own output gives up.
bool NoQuitYet() { return QuitSignal() == 0; }

// A message on standard error that a quit signal can cut short, as the run's output.
void WriteError(std::string_view text) { QuitBoundedOutput(NoQuitYet).Write(STDERR_FILENO, text); }

// Standard input to its end, for FILE "-"; nothing when a read fails.
std::optional<std::string> ReadStandardInput() {
  std::string content;
  char piece[65536];
  for (;;) {
    const TransferResult got = ReadWhole(STDIN_FILENO, piece, sizeof piece);
    if (got.error != 0) return std::nullopt;
    content.append(piece, got.bytes);
    if (got.bytes < sizeof piece) return content;
  }
}

// Appends the run's line to the --log file; false, the reason on standard error, when
// it could not be written.
bool LogRun(const BatchOptions& options, const BenchRecord& record, int status) {
  if (!options.log) return true;
  std::string reason;
  const std::string line = BenchLogLine(LocalTimeText(std::time(nullptr)), record, status);
  if (AppendLogLine(*options.log, BenchLogHeader(), line, reason)) return true;
  WriteError("velkor-batch: --log " + *options.log + ": " + reason + "\n");
  return false;
}

// The run's status once standard output is closed: a write to it that failed (with
// writeError, or in the stdio buffer) makes it at least 2 (the statuses rank as they
// count, 128 + n above all), with the reason on standard error.
int CloseOutput(int status, int writeError = 0) {
  std::string reason;
  const bool closed = CloseStandardOutput(reason);
  if (writeError != 0) reason = std::strerror(writeError);
  if (closed && writeError == 0) return status;
  WriteError("velkor-batch: standard output: " + reason + "\n");
  return std::max(status, int{BatchStatus::kSetUpError});
}
}  // namespace

int main(int argc, char** argv) {
  std::string error;
  // Before anything is opened: a closed 1 or 2 would otherwise become the chip or port.
  if (!OpenClosedStandardDescriptors(error)) {
    std::fprintf(stderr, "velkor-batch: %s\n", error.c_str());
    return BatchStatus::kSetUpError;
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  BatchOptions options;
  if (!ParseBatchOptions(arguments, options, error)) {
    std::fprintf(stderr, "velkor-batch: %s\n%s", error.c_str(), BatchUsageLine().c_str());
    return BatchStatus::kSetUpError;
  }
  if (options.help) {
    std::fputs(BatchUsage().c_str(), stdout);
    return CloseOutput(BatchStatus::kSuccess);
  }
  if (options.version) {
    std::puts("velkor-batch 2.00");
    return CloseOutput(BatchStatus::kSuccess);
  }
  if (options.completionTable) {
    std::fputs(BatchCompletionTable().c_str(), stdout);
    return CloseOutput(BatchStatus::kSuccess);
  }

  // A run that ends before it starts: its reason on standard error and in the log.
  const auto refuse = [&options](const std::string& reason) {
    std::fprintf(stderr, "velkor-batch: %s\n", reason.c_str());
    BenchRecord record;
    record.command = BatchCommandName(options.command);
    record.file = options.file.value_or("");
    record.message = reason;
    LogRun(options, record, BatchStatus::kSetUpError);
    return BatchStatus::kSetUpError;
  };
  PosixFileSystem files;
  const TypeLibrarySource library =
      FindTypeLibrary(files, ProcessEnvironment()("VELKOR_TYPEFILE"), kInstalledTypeFile);
  if (!library.error.empty()) return refuse(library.error);
  if (library.origin == TypeLibraryOrigin::Nowhere && NeedsTypeLibrary(options)) {
    const int status = refuse(NoTypeLibraryText(library));
    std::fputs("velkor-batch: (copy a TYPEFILE.VLK here, or name one: VELKOR_TYPEFILE=FILE)\n",
               stderr);
    return status;
  }
  if (library.origin == TypeLibraryOrigin::Installed && !options.quiet) {
    std::fprintf(stderr, "velkor-batch: types from %s\n", library.file.c_str());
  }

  // Two settings naming one file would write the one into the other: refused before
  // either is opened.
  std::vector<NamedFile> named = PortFiles(ProcessEnvironment());
  if (options.file && *options.file != "-") {
    named.push_back({"FILE", files.Resolve(*options.file)});
  }
  if (options.log) named.push_back({"--log", *options.log});
  if (const std::string clash = SameFileClash(named); !clash.empty()) {
    // Not logged: the log may be the very file it names twice.
    std::fprintf(stderr, "velkor-batch: %s\n", clash.c_str());
    return BatchStatus::kSetUpError;
  }

  InstallQuitSignals();
  // A crash leaves the programmer idle too; SIGPIPE and SIGXFSZ make writes fail instead.
  InstallCrashHandlers();
  LinuxClock clock;
  SilentTone tone;
  PortSetup setup = CreatePortFromEnvironment(clock, tone, ProcessEnvironment());
  if (!setup.error.empty()) return refuse(setup.error);
  // Device operations run as real-time tasks with locked memory, as velkor's do.
  clock.UseRealTime(setup.realTime);

  Console console;
  auto state = std::make_unique<ProgramState>();
  // Everything the run writes from here on gives way to a quit signal.
  QuitBoundedOutput own(NoQuitYet);
  auto writeError = [&own](std::string_view text) { own.Write(STDERR_FILENO, text); };
  ProgressLine progress(*state, clock, writeError, !options.quiet && isatty(STDERR_FILENO));
  BatchQuestions questions({options.continueAfterFailure, options.force},
                           [&progress](const Progress& value) { progress.Show(value); });
  LinuxSignals signals(QuitSignal());
  HeadlessKeyboard keyboard(signals);
  LinuxTickSource ticks;
  LinuxMemory memory;
  state->typeLibraryFile = library.file;
  // --parport names the port whatever its base, and porttest tries the port's own
  // registers; the simulator has neither.
  if (setup.ppdev == nullptr && (options.parport || options.command == BatchCommand::PortTest)) {
    const char* what = options.parport ? "--parport" : "porttest";
    std::fprintf(stderr, "velkor-batch: %s needs the parallel port (VELKOR_PORT unset)\n", what);
    return BatchStatus::kSetUpError;
  }
  if (options.parport) setup.ppdev->UseDevice(ParportDeviceName(PpdevPaths{}, *options.parport));
  Context ctx{*state, console, keyboard, clock,       ticks,  *setup.tone,
              memory, files,   *setup.port, signals, questions};
  ProcMachinePorts machinePorts(PpdevPaths{}, setup.ppdev);
  ctx.machinePorts = &machinePorts;
  ArmEmergencyIdle(ctx);

  // A chip file that another program holds is named on the line that refuses the port.
  std::string portName;
  if (setup.sim && !setup.sim->HeldChipFile().empty()) {
    portName = "VELKOR_SIM_CHIP: " + setup.sim->HeldChipFile();
  }
  BatchOutput output;
  const int runStatus = RunBatch(ctx, options, output, portName,
                                 [&progress] { progress.ShowCalibrating(); }, ReadStandardInput);
  // The port parked once, at the very end of a run that reached it. A test build leaves
  // it out to show what the next start does without it.
#ifndef VELKOR_NO_PARKING
  if (output.deviceReached) ParkPort(ctx);
#endif
  progress.Clear();
  writeError(output.standardError);
  // What to do about a port that refused, on a line of its own.
  if (output.portUnavailable && setup.ppdev && !setup.ppdev->Diagnosis().remedy.empty()) {
    writeError("velkor-batch: " + setup.ppdev->Diagnosis().remedy + "\n");
  }
  // The simulated port answers at one base only: a CONFIG.VLK left at another by H.
  if (output.portUnavailable && setup.sim && setup.sim->HeldChipFile().empty() &&
      setup.sim->Base() != ctx.state.portBase) {
    const std::string base = PortBaseText(setup.sim->Base());
    writeError("velkor-batch: (the simulated port is at " + base + ": --port " + base + ")\n");
  }
  if (output.portUnavailable && setup.sim == nullptr) {
    writeError("velkor-batch: (VELKOR_PORT=sim runs the simulated programmer)\n");
  }
  // read -: the image itself goes to standard output, the outcome line went to error.
  int outError = own.Write(STDOUT_FILENO, output.data).error;
  if (outError == 0) outError = own.Write(STDOUT_FILENO, output.standardOutput).error;
  const int outputStatus = CloseOutput(BatchStatus::kSuccess, outError);

  // A strict simulator's violations turn the status into 3; without strictness they
  // are only listed.
  std::string violationLines;
  const int64_t listed = ReportSimViolations(setup, violationLines, "velkor-batch");
  writeError(violationLines);
  const int64_t violations = setup.strict ? listed : 0;
  // Flushes the simulated chip and the trace.
  DisarmEmergencyIdle(ctx);
  setup.port.reset();
  setup.tone.reset();
  // A trace that lost lines is not the record it claims to be.
  const std::string traceFailure = TraceFailure(setup);
  if (!traceFailure.empty()) writeError("velkor-batch: " + traceFailure + "\n");
  const int traceStatus = traceFailure.empty() ? BatchStatus::kSuccess : BatchStatus::kSetUpError;
  const int signal = QuitSignal();
  const int status =
      std::max({CombineExitStatus(runStatus, violations, signal), outputStatus, traceStatus});
  // A log that cannot be written fails the run after the device work; a higher status
  // stands.
  const int logStatus =
      LogRun(options, output.bench, status) ? BatchStatus::kSuccess : BatchStatus::kSetUpError;
  if (signal != 0) return EndWithSignal(signal);
  return std::max(status, logStatus);
}
