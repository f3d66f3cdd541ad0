// The real clock and ticks.
#include "linux/linux_clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr double kTicksPerSecond = 18.206482;

// Sleeps ns nanoseconds in full, also when a signal interrupts the sleep: a programming
// pulse or a line's settle time cut short would leave a byte half programmed.
void SleepNs(int64_t ns) {
  timespec remaining{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace

uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

MonotonicClock::MonotonicClock() : startNs_(MonotonicNs()) {}

void MonotonicClock::DelayMs(int ms) {
  if (ms <= 0) return;
  SleepNs(static_cast<int64_t>(ms) * 1000000);
}

uint64_t MonotonicClock::NowMs() { return NowNs() / 1000000; }

uint64_t MonotonicClock::NowNs() { return MonotonicNs() - startNs_; }

int64_t MonotonicClock::WaitUntilNs(uint64_t deadlineNs) {
  const uint64_t start = NowNs();
  if (start >= deadlineNs) return 0;
  uint64_t now = start;
  while (now < deadlineNs) now = NowNs();
  return static_cast<int64_t>(now - start);
}


// The whole delay always passes: the watcher may end early, never late, and what it
// leaves is slept.
void LinuxClock::DelayMs(int ms) {
  if (ms <= 0) return;
  const uint64_t deadlineNs = NowNs() + static_cast<uint64_t>(ms) * 1000000;
  if (watcher_ != nullptr) watcher_->WatchUntilNs(deadlineNs);
  const uint64_t now = NowNs();
  if (now < deadlineNs) SleepNs(static_cast<int64_t>(deadlineNs - now));
  lastBlockNs_ = NowNs();
}

void LinuxClock::NoteOperation(OperationPoint point) {
  switch (point) {
    case OperationPoint::Start:
      if (useRealTime_) realTime_.Enter();
      lastBlockNs_ = NowNs();
      return;
    case OperationPoint::BetweenBytes:
      BetweenBytes();
      return;
    case OperationPoint::End:
      realTime_.Leave();
      return;
  }
}

// The pause of a real-time task that has run long enough without blocking
// (sched_yield would not let ordinary tasks in).
void LinuxClock::BetweenBytes() {
  if (!realTime_.Scheduled() || realTime_.RunLimitNs() == 0) return;
  if (NowNs() - lastBlockNs_ < realTime_.RunLimitNs()) return;
  SleepNs(kRealTimePauseNs);
  lastBlockNs_ = NowNs();
}

LinuxTickSource::LinuxTickSource() : startNs_(MonotonicNs()) {}

uint32_t LinuxTickSource::ReadTicks() {
  const double seconds = static_cast<double>(MonotonicNs() - startNs_) / 1e9;
  const auto ticks = static_cast<uint32_t>(seconds * kTicksPerSecond);
  // CLOCK_MONOTONIC does not go back; the count must not either, whatever the rounding.
  lastTicks_ = std::max(lastTicks_, ticks);
  return lastTicks_;
}
