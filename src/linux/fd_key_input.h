// The key input of a terminal on Linux: the bytes of its file descriptor, and a wait that
// the quit and stop signals end.
#pragma once

#include <csignal>
#include <cstdint>

#include "platform/terminal_keyboard.h"

// Key bytes from a terminal's file descriptor. Wait lets the quit and stop signals
// through only while it sleeps, so a signal can never be missed between test and sleep;
// it does not sleep while a stop is waiting (stopFlag non-zero).
class FdKeyInput : public KeyInput {
 public:
  FdKeyInput(int fd, const volatile std::sig_atomic_t& quitFlag,
             const volatile std::sig_atomic_t* stopFlag = nullptr);
  int ReadAvailable(uint8_t* into, int size) override;
  void Wait(int timeoutMs) override;

 private:
  int fd_;
  const volatile std::sig_atomic_t& quitFlag_;
  const volatile std::sig_atomic_t* stopFlag_;
};
