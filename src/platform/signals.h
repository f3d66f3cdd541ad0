// What the program's routines need of the process's signals: whether a quit signal has
// asked the program to end, the holding of job-control stops around a device operation,
// and the action the crash handler runs before the process ends. Which signals there
// are and how they are caught is the platform's own business.
#pragma once

// What the crash handler does before it resets the terminal: leaves the programmer idle
// and flushes the trace. It runs inside a signal handler, so it may make system calls
// only: no allocation, no locks.
using EmergencyAction = void (*)();

class Signals {
 public:
  virtual ~Signals() = default;
  // The number of the quit signal that asked the program to end, 0 while none has.
  virtual int QuitSignal() = 0;
  // A job-control stop that arrives between these two waits until ReleaseStops, so the
  // process is never stopped with the programmer in the middle of a byte.
  virtual void HoldStops() = 0;
  virtual void ReleaseStops() = 0;
  // The action the crash handler runs from now on; nullptr for none.
  virtual void SetEmergencyAction(EmergencyAction action) = 0;
};
