// Time, tone and memory services of the platform.
#pragma once

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // The platform's millisecond delay.
  virtual void DelayMs(int ms) = 0;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual uint64_t NowMs() = 0;
};

// The free-running count of the 18.206482 Hz system timer; never goes backwards.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t ReadTicks() = 0;
};

class Tone {
 public:
  virtual ~Tone() = default;
  virtual void StartTone(int hertz) = 0;
  virtual void StopTone() = 0;
};

class Memory {
 public:
  virtual ~Memory() = default;
  // Bytes that can still be allocated, all free memory together.
  virtual int64_t AvailableBytes() = 0;
};
