// Reading a terminal's descriptor without waiting, and the wait that signals end.
#include "linux/fd_key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "linux/process_signals.h"

FdKeyInput::FdKeyInput(int fd, const volatile std::sig_atomic_t& quitFlag,
                       const volatile std::sig_atomic_t* stopFlag)
    : fd_(fd), quitFlag_(quitFlag), stopFlag_(stopFlag) {}

int FdKeyInput::ReadAvailable(uint8_t* into, int size) {
  pollfd request{fd_, POLLIN, 0};
  if (poll(&request, 1, 0) <= 0) return 0;
  ssize_t count = read(fd_, into, static_cast<size_t>(size));
  if (count > 0) return static_cast<int>(count);
  const int failure = count < 0 ? errno : 0;
  if (failure == EINTR || failure == EAGAIN) return 0;
  // A read from the background while a device operation holds SIGTTIN fails with EIO
  // too; the terminal is still there.
  if (failure == EIO) {
    const pid_t foreground = tcgetpgrp(fd_);
    if (foreground > 0 && foreground != getpgrp()) return 0;
  }
  // End of file, or EIO from a terminal whose other side has gone.
  return -1;
}

void FdKeyInput::Wait(int timeoutMs) {
  sigset_t quitSignals;
  sigset_t previous;
  sigemptyset(&quitSignals);
  AddQuitSignals(quitSignals);
  AddStopSignals(quitSignals);
  sigprocmask(SIG_BLOCK, &quitSignals, &previous);
  // A stop held by a device operation stays blocked in previous, so it cannot wake the
  // wait; one that is waiting to be acted on must not be slept through.
  const bool stopWaiting =
      stopFlag_ != nullptr && *stopFlag_ != 0 && sigismember(&previous, SIGTSTP) != 1;
  if (quitFlag_ == 0 && !stopWaiting) {
    pollfd request{fd_, POLLIN, 0};
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ppoll(&request, 1, timeoutMs < 0 ? nullptr : &timeout, &previous);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}
