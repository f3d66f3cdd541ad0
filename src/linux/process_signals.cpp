// The signal sets, the stop hold, the end by a signal and the emergency handler. The
// emergency path touches only what it was given ready beforehand: fixed buffers, a
// function pointer, saved terminal settings.
#include "linux/process_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <iterator>

namespace {

constexpr int kFixedQuitSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,
                                     SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                                     SIGIO,   SIGPWR,    SIGSTKFLT};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kCaughtCount = std::size(kCrashSignals) + std::size(kIgnoredSignals);

// Room for the handler when the crash is a stack overflow.
constexpr size_t kAlternateStackBytes = 64 * 1024;
alignas(16) char alternateStack[kAlternateStackBytes];

EmergencyAction emergencyAction = nullptr;
char resetBytes[256];
size_t resetLength = 0;
termios savedTermios{};
bool haveTermios = false;
int savedInputFd = -1, savedOutputFd = -1;
int savedInputFlags = -1, savedOutputFlags = -1;
volatile std::sig_atomic_t terminalTaken = 0;
volatile std::sig_atomic_t emergencyStarted = 0;

struct sigaction savedActions[kCaughtCount] = {};
std::terminate_handler savedTerminate = nullptr;
bool crashHandlersInstalled = false;

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  AddStopSignals(set);
  return set;
}

// Writes the reset bytes without ever waiting for a terminal that does not read them,
// then puts back the terminal settings and the descriptor flags.
void ResetTerminalInEmergency() {
  if (!terminalTaken) return;
  if (savedOutputFd >= 0) {
    const int flags = fcntl(savedOutputFd, F_GETFL);
    if (flags >= 0) fcntl(savedOutputFd, F_SETFL, flags | O_NONBLOCK);
    if (write(savedOutputFd, resetBytes, resetLength) < 0) {
      // Nothing more can be done for a terminal that refuses bytes.
    }
  }
  if (haveTermios) tcsetattr(savedInputFd, TCSANOW, &savedTermios);
  if (savedInputFlags >= 0) fcntl(savedInputFd, F_SETFL, savedInputFlags);
  if (savedOutputFlags >= 0) fcntl(savedOutputFd, F_SETFL, savedOutputFlags);
}

void OnCrashSignal(int signal) { EmergencyEnd(signal); }

[[noreturn]] void OnTerminate() { EmergencyEnd(SIGABRT); }

}  // namespace

void AddQuitSignals(sigset_t& set) {
  for (int signal : kFixedQuitSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
}

void AddStopSignals(sigset_t& set) {
  for (int signal : kStopSignals) sigaddset(&set, signal);
}

void HoldStops() {
  const sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseStops() {
  const sigset_t set = StopSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool StopsHeld() {
  sigset_t current;
  sigemptyset(&current);
  sigprocmask(SIG_BLOCK, nullptr, &current);
  return sigismember(&current, SIGTSTP) == 1;
}

int EndWithSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  return 128 + signal;
}

void SetEmergencyAction(EmergencyAction action) { emergencyAction = action; }

void SetEmergencyTerminalReset(const char* bytes, size_t length) {
  resetLength = length < sizeof resetBytes ? length : sizeof resetBytes;
  std::memcpy(resetBytes, bytes, resetLength);
}

void SaveTerminalForEmergency(int inputFd, int outputFd) {
  savedInputFd = inputFd;
  savedOutputFd = outputFd;
  haveTermios = tcgetattr(inputFd, &savedTermios) == 0;
  savedInputFlags = fcntl(inputFd, F_GETFL);
  savedOutputFlags = fcntl(outputFd, F_GETFL);
}

void SetTerminalTaken(bool taken) { terminalTaken = taken ? 1 : 0; }

// SA_ONSTACK so that a stack overflow still finds a stack to run the handler on;
// SA_RESETHAND so that a fault inside the handler ends the process at once.
void InstallCrashHandlers() {
  if (crashHandlersInstalled) return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  size_t slot = 0;
  for (int signal : kCrashSignals) {
    struct sigaction action {};
    action.sa_handler = OnCrashSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigaction(signal, &action, &savedActions[slot++]);
  }
  for (int signal : kIgnoredSignals) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &savedActions[slot++]);
  }
  savedTerminate = std::set_terminate(OnTerminate);
  crashHandlersInstalled = true;
}

void RestoreCrashHandlers() {
  if (!crashHandlersInstalled) return;
  size_t slot = 0;
  for (int signal : kCrashSignals) sigaction(signal, &savedActions[slot++], nullptr);
  for (int signal : kIgnoredSignals) sigaction(signal, &savedActions[slot++], nullptr);
  std::set_terminate(savedTerminate);
  crashHandlersInstalled = false;
}

void EmergencyEnd(int signal) {
  // A second crash on the way (another signal, or the action faulting) goes straight on
  // to the end.
  if (!emergencyStarted) {
    emergencyStarted = 1;
    if (emergencyAction != nullptr) emergencyAction();
    ResetTerminalInEmergency();
  }
  EndWithSignal(signal);
  _exit(128 + signal);
}
