// Entering and leaving real-time scheduling and locked memory.
#include "platform/realtime.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

// The soft limit of a resource, -1 when unlimited or unknown.
int64_t SoftLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<int64_t>(limit.rlim_cur);
}

int UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

}  // namespace

int RealTimePriorityUnder(int64_t limit) {
  // A limit of 0 still lets a privileged process in; ask at the lowest priority then.
  if (limit < 0) return kRealTimePriority;
  return static_cast<int>(std::clamp<int64_t>(limit, 1, kRealTimePriority));
}

uint64_t RealTimeRunLimitNs(int usableCpus, int64_t rttimeUs) {
  if (usableCpus != 1 && rttimeUs < 0) return 0;
  if (rttimeUs < 0) return kRealTimeRunNs;
  return std::min<uint64_t>(kRealTimeRunNs, static_cast<uint64_t>(rttimeUs) * 1000 / 2);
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
  runLimitNs_ = RealTimeRunLimitNs(UsableCpus(), SoftLimit(RLIMIT_RTTIME));
}

void RealTimeSession::Leave() {
  if (scheduled_) sched_setscheduler(0, savedPolicy_, &savedParam_);
  if (locked_) munlockall();
  scheduled_ = false;
  locked_ = false;
}
