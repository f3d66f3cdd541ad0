// The pulse figures read off the histogram: nearest-rank median and 99th percentile
// (the mean width of the bin holding the rank), the maximum, the pulses over twice
// their asked width, and the one line they are reported in.
#include "core/pulse_histogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Widths {
  int64_t widthNs;
  int count;
};

TEST(PulseHistogram, FiguresOfKnownWidths) {
  struct Case {
    const char* name;
    std::vector<Widths> pulses;  // each asked to last 100 us
    const char* line;
  };
  const Case cases[] = {
      {"no pulse", {}, "pulses 0 median_us 0.000 p99_us 0.000 max_us 0.000 over2x 0"},
      {"widths within one bin give their mean",
       {{100087, 1}, {100089, 1}},
       "pulses 2 median_us 100.088 p99_us 100.088 max_us 100.089 over2x 0"},
      {"a long tail moves the 99th percentile and not the median",
       {{100000, 98}, {250000, 1}, {660000, 1}},
       "pulses 100 median_us 100.000 p99_us 250.000 max_us 660.000 over2x 2"},
      {"exactly twice the asked width is not over it",
       {{200000, 1}, {200001, 1}},
       "pulses 2 median_us 200.000 p99_us 200.000 max_us 200.001 over2x 1"},
      {"pulses past 10 ms share the last bin, the maximum stays exact",
       {{100000, 1}, {12000000, 1}, {14000000, 1}},
       "pulses 3 median_us 13000.000 p99_us 13000.000 max_us 14000.000 over2x 2"},
  };
  for (const Case& c : cases) {
    PulseHistogram histogram;
    StartPulseRun(histogram);
    for (const Widths& w : c.pulses) {
      for (int k = 0; k < w.count; ++k) RecordPulse(histogram, w.widthNs, 100000);
    }
    EXPECT_EQ(PulseFiguresLine(SummarizePulses(histogram)), c.line) << c.name;
  }
}

TEST(PulseHistogram, ANewRunStartsEmpty) {
  PulseHistogram histogram;
  StartPulseRun(histogram);
  RecordPulse(histogram, 5000000, 100000);
  StartPulseRun(histogram);
  RecordPulse(histogram, 100000, 100000);
  EXPECT_EQ(PulseFiguresLine(SummarizePulses(histogram)),
            "pulses 1 median_us 100.000 p99_us 100.000 max_us 100.000 over2x 0");
}

}  // namespace
