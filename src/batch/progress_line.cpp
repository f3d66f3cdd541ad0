// The progress line.
#include "batch/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "core/hex_string.h"

std::string_view StepName(Step step) {
  switch (step) {
    case Step::BlankCheck: return "blank";
    case Step::Read: return "read";
    case Step::Verify: return "verify";
    case Step::Compare: return "compare";
    case Step::Program: return "program";
  }
  return {};
}

std::string FormatProgress(std::string_view step, int32_t address, int percent,
                           int64_t bytesPerSecond, int64_t secondsLeft) {
  char left[32] = "-:-- left";
  // Seconds are padded to two digits: 67 gives "1:07 left". A negative value leaves the
  // placeholder.
  if (secondsLeft >= 0) {
    std::snprintf(left, sizeof left, "%lld:%02lld left", static_cast<long long>(secondsLeft / 60),
                  static_cast<long long>(secondsLeft % 60));
  }
  char line[96];
  // The precision bounds the step's text, since a string_view need not end in a null; the width of
  // 7 fits the longest step names and keeps the columns still.
  std::snprintf(line, sizeof line, "%-7.*s  %s  %3d%%  %lld B/s  %s",
                static_cast<int>(step.size()), step.data(), HexString(address, 6).c_str(),
                percent, static_cast<long long>(bytesPerSecond), left);
  return line;
}

void ProgressLine::Show(const Progress& progress) {
  if (!enabled_ || progress.address < state_.startAddress) return;
  const uint64_t now = clock_.NowMs();
  // This returns before the step is compared, so a new step is noticed, and its time starts, only
  // at the next redraw that is due.
  if (everShown_ && now - lastDrawMs_ < kRedrawMs) return;
  if (!everShown_ || progress.step != step_) {
    step_ = progress.step;
    stepStartMs_ = now;
  }
  everShown_ = true;
  lastDrawMs_ = now;
  const int64_t start = state_.startAddress;
  // At least 1, so the percentage never divides by zero.
  const int64_t total = std::max<int64_t>(int64_t{state_.endAddress} - start + 1, 1);
  const int64_t done = std::clamp<int64_t>(progress.address - start + 1, 0, total);
  const int64_t elapsedMs = static_cast<int64_t>(now - stepStartMs_);
  // 512 bytes in 100 ms give 5120 B/s. A step's first draw has no elapsed time, so its rate is 0.
  // The time left rounds up: 100 bytes at 30 B/s show 4 seconds.
  const int64_t rate = elapsedMs > 0 ? done * 1000 / elapsedMs : 0;
  // Before the first byte has taken measurable time the time left is not known.
  const int64_t left = rate > 0 ? (total - done + rate - 1) / rate : -1;
  const int percent = static_cast<int>(done * 100 / total);
  // The carriage return overwrites the old line in place, and the erase sequence removes what a
  // longer one left behind.
  write_("\r" + FormatProgress(StepName(step_), progress.address, percent, rate, left) +
         "\x1b[K");
  drawn_ = true;
}

void ProgressLine::ShowCalibrating() {
  if (!enabled_) return;
  // everShown_ stays unset, so the first progress isn't held back by the redraw interval.
  write_("\rcalibrating\x1b[K");
  drawn_ = true;
}

void ProgressLine::Clear() {
  // Keeps escape bytes out of the output when nothing was drawn, as when the line is disabled.
  if (!drawn_) return;
  write_("\r\x1b[K");
  drawn_ = false;
}
