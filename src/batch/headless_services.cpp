// The batch program's clock.
#include "batch/headless_services.h"

#include <time.h>

#include <cerrno>

#include "platform/linux_clock.h"

// Counts milliseconds from its own construction and sleeps out each positive delay.
BatchClock::BatchClock() : startNs_(MonotonicNs()) {}

void BatchClock::DelayMs(int ms) {
  if (ms <= 0) return;
  timespec remaining{ms / 1000, (ms % 1000) * 1000000L};
  // A signal handler interrupts nanosleep, which stores the unslept time for the next pass.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

uint64_t BatchClock::NowMs() { return (MonotonicNs() - startNs_) / 1000000; }
