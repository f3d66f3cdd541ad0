// The process's signals as the program's routines see them, on Linux: the quit flag a
// handler sets, the stop hold on the signal mask, and the crash handler's action.
#pragma once

#include <csignal>

#include "platform/signals.h"

class LinuxSignals : public Signals {
 public:
  // quitFlag is the flag the installed quit handlers set (the terminal session's or
  // velkor-batch's).
  explicit LinuxSignals(const volatile std::sig_atomic_t& quitFlag) : quitFlag_(quitFlag) {}

  int QuitSignal() override { return quitFlag_; }
  void HoldStops() override;
  void ReleaseStops() override;
  void SetEmergencyAction(EmergencyAction action) override;

 private:
  const volatile std::sig_atomic_t& quitFlag_;
};
