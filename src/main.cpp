// Entry point: answers --help and --version, finds the type library's file, builds the
// Linux platform (terminal, file system, programmer port), runs the program on it and
// takes it all down again.
//
// Exit statuses: 0 when the operator quits (or after --help, --version); 2 for a bad
// setting (VELKOR_TYPEFILE among them), a terminal that cannot be driven, a trace that
// cannot be opened or that could not be written (even after Q), or a memory image that
// cannot be allocated;
// 3 when a strict simulated programmer (VELKOR_SIM_STRICT=1) saw a protocol violation;
// 128 + n after signal n (the process ends by the signal itself, once the programmer is
// idle, the settings written and the terminal restored), which wins over every other.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "devicetypes/type_library_source.h"
#include "hardware/emergency_idle.h"
#include "hardware/programmer_port.h"
#include "ports/parport_facts.h"
#include "ports/port_settings.h"
#include "linux/linux_signals.h"
#include "linux/posix_file_system.h"
#include "linux/process_signals.h"
#include "linux/quit_bounded_output.h"
#include "linux/standard_descriptors.h"
#include "linux/terminal_session.h"
#include "screen/screen_questions.h"
#include "shell/information_request.h"
#include "shell/startup.h"

namespace {

constexpr int kSetUpError = 2;
constexpr int kProtocolViolation = 3;

// The installed standard library, read when the current directory has none: only in
// the packaged build, which asks for it; otherwise a missing library is an empty one.
std::optional<std::string> InstalledTypeFile() {
#ifdef VELKOR_INSTALLED_LIBRARY
  return std::string(VELKOR_INSTALLED_TYPE_FILE);
#else
  return std::nullopt;
#endif
}

// Once a quit signal has come, a blocked write of the program's own output gives up.
bool NoQuitYet() { return QuitSignalFlag() == 0; }

// Before a job-control stop: the programmer idle and the trace written out.
void LeaveProgrammerIdle(Context& ctx) {
  IdleProgrammerIfPresent(ctx);
  FlushPortRecords(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed 1 or 2 would otherwise become the chip or port.
  if (std::string reason; !OpenClosedStandardDescriptors(reason)) {
    std::fprintf(stderr, "velkor: %s\n", reason.c_str());
    return kSetUpError;
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (std::optional<std::string> text = InformationRequest(arguments)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  PosixFileSystem files;
  const TypeLibrarySource library =
      FindTypeLibrary(files, ProcessEnvironment()("VELKOR_TYPEFILE"), InstalledTypeFile());
  if (!library.error.empty()) {
    std::fprintf(stderr, "velkor: %s\n", library.error.c_str());
    return kSetUpError;
  }

  // A trace naming the chip file would write the one into the other.
  if (const std::string clash = SameFileClash(PortFiles(ProcessEnvironment())); !clash.empty()) {
    std::fprintf(stderr, "velkor: %s\n", clash.c_str());
    return kSetUpError;
  }
  Console console;
  LinuxTerminal terminal(console);
  // The port comes first: a bad setting stops the program before the screen starts.
  PortSetup setup = CreatePortFromEnvironment(terminal.clock, terminal.tone,
                                              ProcessEnvironment());
  if (!setup.error.empty()) {
    std::fprintf(stderr, "velkor: %s\n", setup.error.c_str());
    return kSetUpError;
  }
  terminal.clock.UseRealTime(setup.realTime);
  std::string reason;
  if (!terminal.Start(reason)) {
    std::fprintf(stderr, "velkor: %s\n", reason.c_str());
    return kSetUpError;
  }

  auto state = std::make_unique<ProgramState>();
  ScreenQuestions questions;
  state->typeLibraryFile = library.file;
  LinuxSignals signals(QuitSignalFlag());
  Context ctx{*state,      console,         terminal.keyboard, terminal.clock, terminal.ticks,
              *setup.tone, terminal.memory, files,             *setup.port,    signals,
              questions};
  // H goes on from the three classic bases to this machine's own.
  ProcMachinePorts machinePorts;
  ctx.machinePorts = &machinePorts;
  ArmEmergencyIdle(ctx);
  // A wait inside a programming pulse leaves the terminal alone.
  terminal.keyboard.WatchPulse(state->pulseOn);
  terminal.SetBeforeStop([&ctx] { LeaveProgrammerIdle(ctx); });
  RunOutcome outcome = RunVelkor(ctx, arguments);

  FlushPortRecords(ctx);
  terminal.Stop();
  // Standard error may be a pipe nobody reads: a quit signal ends a blocked write.
  QuitBoundedOutput own(NoQuitYet);
  if (!outcome.farewell.empty()) own.Write(STDERR_FILENO, "velkor: " + outcome.farewell + "\n");
  std::string violationLines;
  const bool violated = ReportSimViolations(setup, violationLines, "velkor") > 0;
  own.Write(STDERR_FILENO, violationLines);
  const int endingSignal = terminal.EndingSignal();
  DisarmEmergencyIdle(ctx);
  // Flushes the simulated chip and the trace.
  setup.port.reset();
  setup.tone.reset();
  // A trace that lost lines is not the record it claims to be: status 2, even after Q.
  const std::string traceFailure = TraceFailure(setup);
  if (!traceFailure.empty()) own.Write(STDERR_FILENO, "velkor: " + traceFailure + "\n");
  int status = outcome.exitCode;
  // A strict simulator's verdict replaces 0 and 1; a signal's status wins over all.
  if (violated && setup.strict && status < kSetUpError) status = kProtocolViolation;
  if (!traceFailure.empty()) status = std::max(status, kSetUpError);
  if (endingSignal != 0) status = EndWithSignal(endingSignal);
  return status;
}
