// The measured widths of one programming run's pulses: a histogram of 1 us bins up to
// 10 ms and one bin above, each bin keeping its count and the sum of its widths, plus
// the longest pulse and the number longer than twice their asked width. Its storage
// is made when a run starts, so recording a pulse neither allocates nor writes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/pulse_figures.h"

constexpr int64_t kPulseBinNs = 1000;
constexpr int kPulseBins = 10000;  // 0 to 10 ms; one more bin holds the longer pulses

struct PulseHistogram {
  std::vector<uint32_t> counts;  // kPulseBins + 1 once a run has started
  std::vector<uint64_t> sumsNs;
  int64_t total = 0;
  int64_t maxNs = 0;
  int64_t over2x = 0;
  bool started = false;  // a programming run has started since the program began
};

// Empties the histogram for a new run, making its storage the first time.
void StartPulseRun(PulseHistogram& histogram);
// One pulse of widthNs that was asked to last askedNs.
void RecordPulse(PulseHistogram& histogram, int64_t widthNs, int64_t askedNs);
// The count, the median and 99th percentile (nearest rank; the mean width of the bin
// that holds that rank), the maximum and the pulses over twice their asked width.
PulseFigures SummarizePulses(const PulseHistogram& histogram);
