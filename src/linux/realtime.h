// Real-time scheduling and locked memory for the length of a device operation, so that
// neither another task nor a page fault lengthens a programming pulse or its settle
// waits. Asked for only where the user's limits allow it (RLIMIT_RTPRIO for SCHED_FIFO,
// RLIMIT_MEMLOCK for mlockall); refused quietly otherwise. Only the memory mapped now is
// locked (MCL_CURRENT): with MCL_FUTURE a later allocation would fail under a small
// RLIMIT_MEMLOCK.
#pragma once

#include <sched.h>

#include <cstdint>

// The low real-time priority asked for (capped by RLIMIT_RTPRIO).
constexpr int kRealTimePriority = 5;
// A busy real-time task pauses after running this long without blocking.
constexpr uint64_t kRealTimeRunNs = 50000000;
// How long it pauses, so that the terminal and other tasks are served.
constexpr int64_t kRealTimePauseNs = 1000000;

// The fair server's runtime the kernel starts with, in each second.
constexpr int64_t kFairServerRuntimeUs = 50000;

// The priority to ask for under a soft RLIMIT_RTPRIO of limit (-1: unlimited).
int RealTimePriorityUnder(int64_t limit);

// What decides how long a busy real-time task may run between two pauses.
struct RealTimeFacts {
  int usableCpus = 0;
  int64_t rttimeUs = -1;       // soft RLIMIT_RTTIME; -1: unlimited
  int64_t rtRuntimeUs = -1;    // sched_rt_runtime_us; -1: no throttling
  int64_t rtPeriodUs = 1000000;  // sched_rt_period_us
  // The kernel's fair server: the time of each period it guarantees ordinary tasks on a
  // CPU that a real-time task holds. 0 or -1: none.
  int64_t fairRuntimeUs = -1;
  int64_t fairPeriodUs = 1000000;
};

// How long a real-time task may run without blocking before it pauses: 0 for never
// (more than one CPU, no RLIMIT_RTTIME and no throttling). Otherwise at most
// kRealTimeRunNs (on one CPU the terminal needs it), at most half of RLIMIT_RTTIME (so
// SIGXCPU never comes) and short enough that the pauses leave the share that the
// kernel's throttling would take by force, with room to spare: a throttled task stops
// for tens of milliseconds, mid-pulse as likely as not, on one CPU or on many. On one
// CPU the pauses also leave ordinary tasks the fair server's share, with the same room:
// when they get less, the server takes the CPU from the real-time task for its whole
// runtime (50 ms by default) once a period, mid-pulse. On many CPUs ordinary tasks move
// to another CPU instead.
uint64_t RealTimeRunLimitNs(const RealTimeFacts& facts);

class RealTimeSession {
 public:
  RealTimeSession() = default;
  ~RealTimeSession() { Leave(); }
  RealTimeSession(const RealTimeSession&) = delete;
  RealTimeSession& operator=(const RealTimeSession&) = delete;

  // Switches to SCHED_FIFO and locks the current memory, each when allowed.
  void Enter();
  // Back to the scheduling the process had, memory unlocked. Safe to repeat.
  void Leave();
  // Whether real-time scheduling is in effect.
  bool Scheduled() const { return scheduled_; }
  // Whether the memory is locked.
  bool Locked() const { return locked_; }
  // RealTimeRunLimitNs for this process, read at Enter.
  uint64_t RunLimitNs() const { return runLimitNs_; }

 private:
  bool scheduled_ = false;
  bool locked_ = false;
  int savedPolicy_ = SCHED_OTHER;
  sched_param savedParam_{};
  uint64_t runLimitNs_ = 0;
};
