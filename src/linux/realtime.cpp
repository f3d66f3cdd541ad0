// Entering and leaving real-time scheduling and locked memory.
#include "linux/realtime.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// The soft limit of a resource, -1 when unlimited or unknown.
int64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<int64_t>(limit.rlim_cur);
}

// A number from a one-line /proc file, or fallback.
int64_t ProcNumber(const char* path, int64_t fallback) {
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return fallback;
  long long value = fallback;
  if (std::fscanf(file, "%lld", &value) != 1) value = fallback;
  std::fclose(file);
  return value;
}

// The fair server's runtime and period on the CPU this process runs on, in µs, as
// debugfs gives them (root only); the kernel's default where it cannot be read, also
// on a kernel without one: assuming one there costs only shorter runs on one CPU.
void ReadFairServer(RealTimeFacts& facts) {
  facts.fairRuntimeUs = kFairServerRuntimeUs;
  facts.fairPeriodUs = 1000000;
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  char path[96];
  std::snprintf(path, sizeof path, "/sys/kernel/debug/sched/fair_server/cpu%d/runtime", cpu);
  const int64_t runtimeNs = ProcNumber(path, -1);
  std::snprintf(path, sizeof path, "/sys/kernel/debug/sched/fair_server/cpu%d/period", cpu);
  const int64_t periodNs = ProcNumber(path, -1);
  if (runtimeNs < 0 || periodNs <= 0) return;
  facts.fairRuntimeUs = runtimeNs / 1000;
  facts.fairPeriodUs = periodNs / 1000;
}

int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

// The longest run between two pauses that leaves others othersUs of every periodUs:
// runs of (period - others)/others pauses keep the share; take 3/4 of that.
uint64_t RunLeavingShare(int64_t othersUs, int64_t periodUs) {
  const double run = static_cast<double>(kRealTimePauseNs) *
                     static_cast<double>(periodUs - othersUs) / static_cast<double>(othersUs);
  return static_cast<uint64_t>(run * 3 / 4);
}

}  // namespace

int RealTimePriorityUnder(int64_t limit) {
  // A limit of 0 still lets a privileged process in; ask at the lowest priority then.
  if (limit < 0) return kRealTimePriority;
  return static_cast<int>(std::clamp<int64_t>(limit, 1, kRealTimePriority));
}

uint64_t RealTimeRunLimitNs(const RealTimeFacts& facts) {
  const int64_t idleUs = facts.rtPeriodUs - facts.rtRuntimeUs;
  const bool throttled = facts.rtRuntimeUs >= 0 && idleUs > 0;
  if (facts.usableCpus != 1 && facts.rttimeUs < 0 && !throttled) return 0;
  uint64_t limit = kRealTimeRunNs;
  if (facts.rttimeUs >= 0) {
    limit = std::min<uint64_t>(limit, static_cast<uint64_t>(facts.rttimeUs) * 1000 / 2);
  }
  if (throttled) limit = std::min(limit, RunLeavingShare(idleUs, facts.rtPeriodUs));
  const bool fairServer = facts.fairRuntimeUs > 0 && facts.fairRuntimeUs < facts.fairPeriodUs;
  if (facts.usableCpus == 1 && fairServer) {
    limit = std::min(limit, RunLeavingShare(facts.fairRuntimeUs, facts.fairPeriodUs));
  }
  return limit;
}

void RealTimeSession::Enter() {
  if (scheduled_ || locked_) return;
  savedPolicy_ = sched_getscheduler(0);
  if (savedPolicy_ < 0 || sched_getparam(0, &savedParam_) != 0) {
    savedPolicy_ = SCHED_OTHER;
    savedParam_ = {};
  }
  sched_param param{};
  param.sched_priority = RealTimePriorityUnder(SoftLimit(RLIMIT_RTPRIO));
  // A child started meanwhile must not inherit real-time scheduling.
  scheduled_ = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
  locked_ = mlockall(MCL_CURRENT) == 0;
  RealTimeFacts facts;
  facts.usableCpus = UsableCpus();
  facts.rttimeUs = SoftLimit(RLIMIT_RTTIME);
  facts.rtRuntimeUs = ProcNumber("/proc/sys/kernel/sched_rt_runtime_us", -1);
  facts.rtPeriodUs = ProcNumber("/proc/sys/kernel/sched_rt_period_us", 1000000);
  ReadFairServer(facts);
  runLimitNs_ = RealTimeRunLimitNs(facts);
}

void RealTimeSession::Leave() {
  if (scheduled_) sched_setscheduler(0, savedPolicy_, &savedParam_);
  if (locked_) munlockall();
  scheduled_ = false;
  locked_ = false;
}
