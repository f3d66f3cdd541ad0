// The quit signal handlers and the flag they set.
#include "batch/quit_signals.h"

#include <signal.h>

namespace {

volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int signal) { quitSignal = signal; }

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallQuitSignals() {
  for (int signal : kQuitSignals) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // File reads and writes go on after the handler; the waits sleep on by themselves.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

const volatile std::sig_atomic_t& QuitSignal() { return quitSignal; }

void RaiseAgain(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}
