// Time, tone and memory on Linux: the millisecond delay and clock, the 18.2 Hz tick
// count, the terminal bell as the tone, and the bytes that can still be allocated.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "linux/realtime.h"
#include "platform/terminal_renderer.h"
#include "platform/tone.h"
#include "platform/memory.h"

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

// The terminal has one tone: its bell, rung in order with the screen's output. It
// cannot be held, so StopTone has nothing to do.
class TerminalTone : public Tone {
 public:
  explicit TerminalTone(TerminalRenderer& renderer) : renderer_(renderer) {}
  void StartTone(int hertz) override;
  void StopTone() override {}

 private:
  TerminalRenderer& renderer_;
};

// What limits the memory the process can still allocate; -1 for a figure not known or
// a limit not set.
struct MemoryFacts {
  int64_t memAvailable = -1;   // MemAvailable of /proc/meminfo
  int64_t addressLimit = -1;   // RLIMIT_AS
  int64_t addressUsed = 0;     // VmSize of /proc/self/status
  int64_t dataLimit = -1;      // RLIMIT_DATA
  int64_t dataUsed = 0;        // VmData of /proc/self/status
};

// The smallest of the figures that apply (never below 0); very large when none does.
int64_t AvailableFromFacts(const MemoryFacts& facts);
// The value of a "Key:  123 kB" line of /proc/meminfo or /proc/self/status in bytes,
// or -1 when the key is missing.
int64_t ProcKilobytesField(std::string_view text, std::string_view key);

class LinuxMemory : public Memory {
 public:
  int64_t AvailableBytes() override;
};
