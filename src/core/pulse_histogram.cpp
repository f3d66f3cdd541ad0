// The pulse histogram: fixed bins, so a run of millions of pulses costs one increment
// and one addition per pulse, and the figures are read off the bins at the end.
#include "core/pulse_histogram.h"

#include <algorithm>

namespace {

// The mean width in the bin that holds the rank-th shortest pulse (1-based).
int64_t WidthAtRank(const PulseHistogram& histogram, int64_t rank) {
  int64_t seen = 0;
  for (size_t bin = 0; bin < histogram.counts.size(); ++bin) {
    const uint32_t count = histogram.counts[bin];
    seen += count;
    if (count > 0 && seen >= rank) return static_cast<int64_t>(histogram.sumsNs[bin] / count);
  }
  return 0;
}

// The nearest rank of a percentile: the smallest rank with at least percent of all.
int64_t RankOf(int64_t total, int percent) { return (total * percent + 99) / 100; }

}  // namespace

void StartPulseRun(PulseHistogram& histogram) {
  histogram.counts.assign(kPulseBins + 1, 0);
  histogram.sumsNs.assign(kPulseBins + 1, 0);
  histogram.total = 0;
  histogram.maxNs = 0;
  histogram.over2x = 0;
  histogram.started = true;
}

void RecordPulse(PulseHistogram& histogram, int64_t widthNs, int64_t askedNs) {
  if (histogram.counts.empty()) return;
  widthNs = std::max<int64_t>(widthNs, 0);
  const size_t bin = static_cast<size_t>(std::min<int64_t>(widthNs / kPulseBinNs, kPulseBins));
  ++histogram.counts[bin];
  histogram.sumsNs[bin] += static_cast<uint64_t>(widthNs);
  ++histogram.total;
  histogram.maxNs = std::max(histogram.maxNs, widthNs);
  if (widthNs > 2 * askedNs) ++histogram.over2x;
}

PulseFigures SummarizePulses(const PulseHistogram& histogram) {
  PulseFigures figures;
  figures.count = histogram.total;
  if (histogram.total == 0) return figures;
  figures.medianNs = WidthAtRank(histogram, RankOf(histogram.total, 50));
  figures.p99Ns = WidthAtRank(histogram, RankOf(histogram.total, 99));
  figures.maxNs = histogram.maxNs;
  figures.over2x = histogram.over2x;
  return figures;
}
