// The tone of velkor-batch, which has no bell to ring. (Its clock is the plain
// monotonic clock, which has no screen to show before a wait.)
#pragma once

#include "platform/clock.h"
#include "platform/tone.h"

// The attention tone goes nowhere: a script reads the exit status instead, so a beep
// waits for nothing. (A trace still records each beep.)
class SilentTone : public Tone {
 public:
  void StartTone(int) override {}
  void StopTone() override {}
  bool Sounds() const override { return false; }
};
