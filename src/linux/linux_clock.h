// Time on Linux: the millisecond delay and clock, and the 18.2 Hz tick count.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "linux/realtime.h"

// Nanoseconds of CLOCK_MONOTONIC.
uint64_t MonotonicNs();

// CLOCK_MONOTONIC without a screen: DelayMs sleeps the whole time, also when a signal
// interrupts it, and WaitUntilNs spins on the clock.
class MonotonicClock : public Clock {
 public:
  MonotonicClock();
  void DelayMs(int ms) override;
  // Milliseconds and nanoseconds since the clock was made.
  uint64_t NowMs() override;
  uint64_t NowNs() override;
  int64_t WaitUntilNs(uint64_t deadlineNs) override;

 private:
  uint64_t startNs_;
};

// The real clock. DelayMs only waits: it never draws (the screen is presented at the
// points listed at TerminalRenderer::Present); a watcher, when set, spends the wait
// (the keyboard, reading the terminal) and the rest is slept. With real time in use, an
// operation runs as a real-time task with its memory locked, and
// pauses between bytes before the kernel's throttling would stop it, a single CPU would
// starve the terminal, or RLIMIT_RTTIME would be reached.
class LinuxClock : public MonotonicClock {
 public:
  void DelayMs(int ms) override;
  void NoteOperation(OperationPoint point) override;
  // Whether device operations ask for real-time scheduling and locked memory.
  void UseRealTime(bool use) { useRealTime_ = use; }
  // Who spends the millisecond delays from now on; nullptr: nobody, they are slept.
  void WatchDelays(DelayWatcher* watcher) { watcher_ = watcher; }

 private:
  void BetweenBytes();

  DelayWatcher* watcher_ = nullptr;
  bool useRealTime_ = false;
  RealTimeSession realTime_;
  uint64_t lastBlockNs_ = 0;  // when the operation last slept
};

// 18.206482 ticks a second of CLOCK_MONOTONIC since the source was made.
class LinuxTickSource : public TickSource {
 public:
  LinuxTickSource();
  uint32_t ReadTicks() override;

 private:
  uint64_t startNs_;
  uint32_t lastTicks_ = 0;
};
