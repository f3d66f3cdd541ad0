// The real-time priority asked for and when a real-time operation pauses. Entering
// real time is left to the program: locking a test process's memory is no test.
#include "platform/realtime.h"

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
  struct Case {
    int cpus;
    int64_t rttimeUs;
    uint64_t limitNs;
  };
  const Case cases[] = {
      {4, -1, 0},                   // other CPUs serve the terminal; no limit to meet
      {1, -1, kRealTimeRunNs},      // one CPU: let the terminal in every 50 ms
      {4, 1000000, kRealTimeRunNs}, // a limit of 1 s: 50 ms runs keep well inside it
      {4, 20000, 10000000},         // a limit of 20 ms: runs of half of it
      {1, 20000, 10000000},
      {1, 0, 0},                    // a limit of nothing cannot be met by pausing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealTimeRunLimitNs(c.cpus, c.rttimeUs), c.limitNs) << c.cpus << " " << c.rttimeUs;
  }
}

}  // namespace
