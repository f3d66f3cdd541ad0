// The one text of the pulse figures.
#include "core/pulse_figures.h"

#include <cinttypes>
#include <cstdio>

namespace {

// ns as microseconds with three decimals, exactly (no floating point).
std::string Microseconds(int64_t ns) {
  if (ns < 0) ns = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%03" PRId64, ns / 1000, ns % 1000);
  return text;
}

}  // namespace

std::string PulseFiguresLine(const PulseFigures& figures) {
  return "pulses " + std::to_string(figures.count) + " median_us " +
         Microseconds(figures.medianNs) + " p99_us " + Microseconds(figures.p99Ns) +
         " max_us " + Microseconds(figures.maxNs) + " over2x " + std::to_string(figures.over2x);
}
