// The quit signal handlers of velkor-batch: every signal whose default action would end
// the process (but the crash signals) only sets a flag, which the headless keyboard
// reports (through LinuxSignals) as a quit request, so the operation winds down at its
// next stop test and the programmer is left idle; then the program ends by the same
// signal, so the caller sees 128 + n.
#pragma once

#include <csignal>

// Installs the flag-setting handlers, except for a signal the program was started
// with ignored (nohup, a background job), which stays ignored.
void InstallQuitSignals();
// Non-zero, the signal's number, once a quit signal arrived.
const volatile std::sig_atomic_t& QuitSignal();
