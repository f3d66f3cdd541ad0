// The real-time priority asked for and when a real-time operation pauses. Entering
// real time is left to the program: locking a test process's memory is no test.
#include "linux/realtime.h"

#include <gtest/gtest.h>

namespace {

TEST(RealTime, AsksForALowPriorityWithinTheLimit) {
  struct Case {
    int64_t limit;
    int priority;
  };
  const Case cases[] = {{-1, kRealTimePriority}, {0, 1}, {1, 1}, {3, 3}, {5, 5}, {99, 5}};
  for (const Case& c : cases) EXPECT_EQ(RealTimePriorityUnder(c.limit), c.priority) << c.limit;
}

TEST(RealTime, PausesOnOneCpuOrUnderARunTimeLimit) {
  constexpr int64_t kNone = -1;
  struct Case {
    RealTimeFacts facts;
    uint64_t limitNs;
  };
  const Case cases[] = {
      // Other CPUs serve the terminal and there is no limit to meet.
      {{4, kNone, kNone, 1000000}, 0},
      {{4, kNone, 1000000, 1000000}, 0},
      // The throttling stops a busy task on many CPUs too.
      {{4, kNone, 950000, 1000000}, 14250000},
      // One CPU without throttling: let the terminal in every 50 ms.
      {{1, kNone, kNone, 1000000}, kRealTimeRunNs},
      // One CPU under the usual throttling (95 %): 1 ms pauses after 14.25 ms runs.
      {{1, kNone, 950000, 1000000}, 14250000},
      // A run-time limit of 1 s: 50 ms runs keep well inside it.
      {{4, 1000000, kNone, 1000000}, kRealTimeRunNs},
      // A limit of 20 ms: runs of half of it.
      {{4, 20000, 950000, 1000000}, 10000000},
      {{1, 20000, 950000, 1000000}, 10000000},
      // Throttling that takes nothing.
      {{1, kNone, 1000000, 1000000}, kRealTimeRunNs},
      // One CPU and the fair server's 50 ms a second: pauses that leave ordinary tasks
      // more than that, so that the server never takes the CPU mid-pulse.
      {{1, kNone, 1000000, 1000000, kFairServerRuntimeUs, 1000000}, 14250000},
      {{1, kNone, kNone, 1000000, 100000, 1000000}, 6750000},
      // The fair server asks more than light throttling leaves.
      {{1, kNone, 990000, 1000000, kFairServerRuntimeUs, 1000000}, 14250000},
      {{1, 20000, 1000000, 1000000, kFairServerRuntimeUs, 1000000}, 10000000},
      // Many CPUs: ordinary tasks go elsewhere, no pause for the server.
      {{4, kNone, 1000000, 1000000, kFairServerRuntimeUs, 1000000}, 0},
      // A fair server switched off.
      {{1, kNone, 1000000, 1000000, 0, 1000000}, kRealTimeRunNs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealTimeRunLimitNs(c.facts), c.limitNs)
        << c.facts.usableCpus << " " << c.facts.rttimeUs << " " << c.facts.rtRuntimeUs << " "
        << c.facts.fairRuntimeUs;
  }
}

}  // namespace
