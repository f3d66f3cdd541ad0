// The real clock, ticks, tone and memory figure.
#include "linux/linux_clock.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr double kTicksPerSecond = 18.206482;

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The soft limit of a resource in bytes, -1 when unlimited.
int64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<int64_t>(limit.rlim_cur);
}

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

void TerminalTone::StartTone(int hertz) {
  (void)hertz;
  renderer_.Bell();
}

int64_t AvailableFromFacts(const MemoryFacts& facts) {
  int64_t available = std::numeric_limits<int64_t>::max();
  if (facts.memAvailable >= 0) available = std::min(available, facts.memAvailable);
  if (facts.addressLimit >= 0) {
    available = std::min(available, facts.addressLimit - facts.addressUsed);
  }
  if (facts.dataLimit >= 0) available = std::min(available, facts.dataLimit - facts.dataUsed);
  return std::max<int64_t>(available, 0);
}

int64_t ProcKilobytesField(std::string_view text, std::string_view key) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != ':') {
      continue;
    }
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    int64_t kilobytes = 0;
    auto result = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    if (result.ec != std::errc()) return -1;
    return kilobytes * 1024;
  }
  return -1;
}

int64_t LinuxMemory::AvailableBytes() {
  const std::string meminfo = ReadWholeFile("/proc/meminfo");
  const std::string status = ReadWholeFile("/proc/self/status");
  MemoryFacts facts;
  facts.memAvailable = ProcKilobytesField(meminfo, "MemAvailable");
  if (facts.memAvailable < 0) {
    facts.memAvailable = static_cast<int64_t>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  }
  facts.addressLimit = SoftLimit(RLIMIT_AS);
  facts.addressUsed = std::max<int64_t>(ProcKilobytesField(status, "VmSize"), 0);
  facts.dataLimit = SoftLimit(RLIMIT_DATA);
  facts.dataUsed = std::max<int64_t>(ProcKilobytesField(status, "VmData"), 0);
  return AvailableFromFacts(facts);
}
