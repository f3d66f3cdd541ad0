// The clock and tone of velkor-batch, which has no screen to show before a wait and
// no bell to ring.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// CLOCK_MONOTONIC. A wait is slept whole even when a signal interrupts it: a
// programming pulse or a settle time cut short would leave a byte half programmed.
class BatchClock : public Clock {
 public:
  BatchClock();
  void DelayMs(int ms) override;
  uint64_t NowMs() override;

 private:
  uint64_t startNs_;
};

// The attention tone goes nowhere: a script reads the exit status instead. (A trace
// still records each beep.)
class SilentTone : public Tone {
 public:
  void StartTone(int) override {}
  void StopTone() override {}
};
