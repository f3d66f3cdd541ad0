// The process's signals, by what they mean to the program:
//   quit signals   every signal whose default action ends the process, but the crash
//                  signals and the ones the program uses otherwise: they ask the program
//                  to wind down (the handler only records the signal);
//   stop signals   SIGTSTP, SIGTTIN and SIGTTOU: the program stops as a terminal program
//                  does, but never inside a device operation, which holds them;
//   crash signals  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS and SIGTRAP, and
//                  std::terminate: the emergency handler on its own stack leaves the
//                  programmer idle and the terminal usable with system calls only, then
//                  ends the process by the signal;
//   ignored        SIGPIPE and SIGXFSZ, so a write that cannot be done fails (EPIPE,
//                  EFBIG) and is reported like any failed write: a save's message, a
//                  trace's or standard output's status 2, a chip file's failed port.
// Only the program's start-up (the terminal session) installs handlers; the routines the
// tests and fuzzers call never do. Holding the stop signals is the one thing the device
// operations do here, and it only changes the signal mask.
#pragma once

#include <signal.h>

#include <csignal>
#include <cstddef>

#include "platform/signals.h"

// Adds the quit signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and SIGRTMIN..SIGRTMAX) to set.
void AddQuitSignals(sigset_t& set);
// Adds SIGTSTP, SIGTTIN and SIGTTOU to set.
void AddStopSignals(sigset_t& set);

// Blocks the stop signals until ReleaseStops: a stop that arrives meanwhile waits, so the
// process is never stopped with the programmer in the middle of a byte.
void HoldStops();
void ReleaseStops();
// True while HoldStops is in effect.
bool StopsHeld();

// Ends the process as signal would: its default action back, the signal unblocked and
// raised, so a shell sees 128 + signal. Returns 128 + signal only if that did not end it.
int EndWithSignal(int signal);

// What the emergency handler does before it resets the terminal (EmergencyAction).
void SetEmergencyAction(EmergencyAction action);

// The terminal the emergency handler puts back: the bytes that leave the alternate
// screen, show the cursor and select the default colors, and the terminal settings and
// descriptor flags from before the program took the terminal. Copied; at most 255 bytes.
void SetEmergencyTerminalReset(const char* bytes, size_t length);
// Records the terminal's settings and descriptor flags as they are now, to be restored.
void SaveTerminalForEmergency(int inputFd, int outputFd);
// The terminal is the program's own between these two; only then is it reset.
void SetTerminalTaken(bool taken);

// Installs the crash handlers on an alternate signal stack, std::terminate's handler, and
// SIGPIPE and SIGXFSZ as ignored; RestoreCrashHandlers puts back what was there.
void InstallCrashHandlers();
void RestoreCrashHandlers();

// Leaves the programmer idle and the terminal usable, then ends the process by signal.
// For the crash handlers and std::terminate; async-signal-safe.
[[noreturn]] void EmergencyEnd(int signal);
