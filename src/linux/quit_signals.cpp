// velkor-batch's quit signal handlers and the flag they set.
#include "linux/quit_signals.h"

#include <signal.h>

#include "linux/process_signals.h"

namespace {

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int signal) { quitSignal = signal; }

}  // namespace

void InstallQuitSignals() {
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  AddQuitSignals(quitSignals);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&quitSignals, signal) != 1) continue;
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // No restart: a write blocked on a reader that stopped reading returns, so the
    // program can see the quit. Reads and writes of files go on after the interruption
    // themselves (whole_transfer.h); the waits sleep on by themselves.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

const volatile std::sig_atomic_t& QuitSignal() { return quitSignal; }
