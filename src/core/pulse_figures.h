// The measured widths of one programming run's pulses, as the trace and velkor-batch
// report them: "pulses N median_us M p99_us P max_us X over2x K".
#pragma once

#include <cstdint>
#include <string>

struct PulseFigures {
  int64_t count = 0;    // pulses given
  int64_t medianNs = 0;
  int64_t p99Ns = 0;
  int64_t maxNs = 0;
  int64_t over2x = 0;   // pulses longer than twice the width asked for
};

// The figures as one line without a newline; the widths in microseconds with three
// decimals.
std::string PulseFiguresLine(const PulseFigures& figures);
