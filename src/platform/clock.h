// The time services of the platform: the clock with its waits, and the tick count.
#pragma once

#include <cstdint>

#include "platform/operation_point.h"

class Clock {
 public:
  virtual ~Clock() = default;
  // The platform's millisecond delay.
  virtual void DelayMs(int ms) = 0;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual uint64_t NowMs() = 0;
  // Nanoseconds on the same clock as NowMs; never goes backwards. Every clock gives
  // its own: one derived from NowMs would turn a microsecond top-up into a millisecond.
  virtual uint64_t NowNs() = 0;
  // Waits until NowNs() has reached deadlineNs, without sleeping or yielding (a timer's
  // slack would overshoot a microsecond wait many times over); returns the nanoseconds
  // waited, 0 when the deadline had already passed.
  virtual int64_t WaitUntilNs(uint64_t deadlineNs) {
    const uint64_t start = NowNs();
    if (start >= deadlineNs) return 0;
    uint64_t now = start;
    while (now < deadlineNs) now = NowNs();
    return static_cast<int64_t>(now - start);
  }
  // Told where a device operation stands: from Start to End nothing is drawn from
  // inside a wait, and BetweenBytes is where the screen may be brought up to date.
  virtual void NoteOperation(OperationPoint point) { (void)point; }
};

// What may use the time of the platform's millisecond delay: the keyboard reads the
// terminal then, so keys keep the time they were typed.
class DelayWatcher {
 public:
  virtual ~DelayWatcher() = default;
  // Spends the time until deadlineNs (a NowNs value of the delaying clock), returning
  // no later than that, or sooner when it has nothing more to do; the delay sleeps
  // what is left. Draws nothing, touches no port and allocates nothing.
  virtual void WatchUntilNs(uint64_t deadlineNs) = 0;
};

// The free-running count of the 18.206482 Hz system timer; never goes backwards.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t ReadTicks() = 0;
};
