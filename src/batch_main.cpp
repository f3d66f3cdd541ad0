// Entry point of velkor-batch: the command line, the type library's file (VELKOR_TYPEFILE,
// the current directory's, else the installed standard library), the same port set-up as
// velkor (from VELKOR_PORT, VELKOR_SIM_* and VELKOR_TRACE), a headless console and
// keyboard, the questions answered by the options, one run, and the exit status.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "batch/batch_questions.h"
#include "batch/headless_keyboard.h"
#include "batch/headless_services.h"
#include "batch/progress_line.h"
#include "devicetypes/type_library_source.h"
#include "hardware/emergency_idle.h"
#include "linux/linux_clock.h"
#include "linux/linux_memory.h"
#include "linux/linux_signals.h"
#include "ports/port_settings.h"
#include "linux/posix_file_system.h"
#include "linux/process_signals.h"
#include "linux/quit_signals.h"
#include "linux/whole_transfer.h"

namespace {

// The standard library of the prefix the program was built for.
const std::string kInstalledTypeFile = VELKOR_INSTALLED_TYPE_FILE;

// The commands that name or list types, which mean nothing without a library.
bool NeedsTypeLibrary(const BatchOptions& options) {
  return CommandRow(options.command).needsTypeLibrary || options.type || options.typeName;
}

void WriteError(std::string_view text) { WriteWhole(STDERR_FILENO, text.data(), text.size()); }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  BatchOptions options;
  std::string error;
  if (!ParseBatchOptions(arguments, options, error)) {
    std::fprintf(stderr, "velkor-batch: %s\n%s", error.c_str(), BatchUsageLine().c_str());
    return BatchStatus::kSetUpError;
  }
  if (options.help) {
    std::fputs(BatchUsage().c_str(), stdout);
    return BatchStatus::kSuccess;
  }
  if (options.version) {
    std::puts("velkor-batch 2.00");
    return BatchStatus::kSuccess;
  }
  if (options.completionTable) {
    std::fputs(BatchCompletionTable().c_str(), stdout);
    return BatchStatus::kSuccess;
  }

  PosixFileSystem files;
  const TypeLibrarySource library =
      FindTypeLibrary(files, ProcessEnvironment()("VELKOR_TYPEFILE"), kInstalledTypeFile);
  if (!library.error.empty()) {
    std::fprintf(stderr, "velkor-batch: %s\n", library.error.c_str());
    return BatchStatus::kSetUpError;
  }
  if (library.origin == TypeLibraryOrigin::Nowhere && NeedsTypeLibrary(options)) {
    std::fprintf(stderr, "velkor-batch: %s\n", NoTypeLibraryText(library).c_str());
    return BatchStatus::kSetUpError;
  }
  if (library.origin == TypeLibraryOrigin::Installed && !options.quiet) {
    std::fprintf(stderr, "velkor-batch: types from %s\n", library.file.c_str());
  }

  InstallQuitSignals();
  // A crash leaves the programmer idle too; SIGPIPE and SIGXFSZ make writes fail instead.
  InstallCrashHandlers();
  LinuxClock clock;
  SilentTone tone;
  PortSetup setup = CreatePortFromEnvironment(clock, tone, ProcessEnvironment());
  if (!setup.error.empty()) {
    std::fprintf(stderr, "velkor-batch: %s\n", setup.error.c_str());
    return BatchStatus::kSetUpError;
  }
  // Device operations run as real-time tasks with locked memory, as velkor's do.
  clock.UseRealTime(setup.realTime);

  Console console;
  auto state = std::make_unique<ProgramState>();
  ProgressLine progress(*state, clock, WriteError, !options.quiet && isatty(STDERR_FILENO));
  BatchQuestions questions({options.continueAfterFailure, options.force},
                           [&progress](const Progress& value) { progress.Show(value); });
  LinuxSignals signals(QuitSignal());
  HeadlessKeyboard keyboard(signals);
  LinuxTickSource ticks;
  LinuxMemory memory;
  state->typeLibraryFile = library.file;
  Context ctx{*state, console, keyboard, clock,       ticks,  *setup.tone,
              memory, files,   *setup.port, signals, questions};
  ArmEmergencyIdle(ctx);

  // A chip file that another program holds is named on the line that refuses the port.
  std::string portName;
  if (setup.sim && !setup.sim->HeldChipFile().empty()) {
    portName = "VELKOR_SIM_CHIP: " + setup.sim->HeldChipFile();
  }
  BatchOutput output;
  const int runStatus = RunBatch(ctx, options, output, portName,
                                 [&progress] { progress.ShowCalibrating(); });
  progress.Clear();
  std::fputs(output.standardError.c_str(), stderr);
  if (output.portUnavailable && setup.sim == nullptr) {
    std::fputs("velkor-batch: (VELKOR_PORT=sim runs the simulated programmer)\n", stderr);
  }
  std::fputs(output.standardOutput.c_str(), stdout);
  std::fflush(stdout);

  // A strict simulator's violations turn the status into 3; without strictness they
  // are only listed.
  const int64_t listed = ReportSimViolations(setup, stderr, "velkor-batch");
  const int64_t violations = setup.strict ? listed : 0;
  // Flushes the simulated chip and the trace.
  DisarmEmergencyIdle(ctx);
  setup.port.reset();
  setup.tone.reset();
  const int signal = QuitSignal();
  const int status = CombineExitStatus(runStatus, violations, signal);
  if (signal != 0) return EndWithSignal(signal);
  return status;
}
