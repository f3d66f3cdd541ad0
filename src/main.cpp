// Entry point: builds the Linux platform (terminal, file system, programmer port),
// runs the program on it and takes it all down again.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/port_settings.h"
#include "platform/posix_file_system.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  Console console;
  LinuxTerminal terminal(console);
  // The port comes first: a bad setting stops the program before the screen starts.
  PortSetup setup = CreatePortFromEnvironment(terminal.clock, terminal.tone,
                                              ProcessEnvironment());
  if (!setup.error.empty()) {
    std::fprintf(stderr, "velkor: %s\n", setup.error.c_str());
    return 2;
  }
  std::string reason;
  if (!terminal.Start(reason)) {
    std::fprintf(stderr, "velkor: %s\n", reason.c_str());
    return 2;
  }

  PosixFileSystem files;
  auto state = std::make_unique<ProgramState>();
  Context ctx{*state,          console,     terminal.keyboard, terminal.clock, terminal.ticks,
              *setup.tone,     terminal.memory, files,          *setup.port};
  RunOutcome outcome = RunVelkor(ctx, arguments);

  terminal.Stop();
  if (!outcome.farewell.empty()) std::fprintf(stderr, "velkor: %s\n", outcome.farewell.c_str());
  // Flushes the simulated chip and the trace.
  setup.port.reset();
  setup.tone.reset();
  return outcome.exitCode;
}
