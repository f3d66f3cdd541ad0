// The progress line.
#include "batch/progress_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "batch/headless_keyboard.h"
#include "screen/status_panel.h"
#include "buffer/parse_hex.h"
#include "screen/screen_primitives.h"

namespace {

struct StepName {
  std::string_view message;
  std::string_view step;
};

constexpr std::array<StepName, 5> kSteps{{
    {"Checking if device is blank. Please wait...", "blank"},
    {"Reading device contents. Please wait...", "read"},
    {"Verifing Device. Please wait...", "verify"},
    {"Comparing Device. Please wait...", "compare"},
    {"Programming Device. Please Wait...", "program"},
}};

// The address the status panel's current address field shows.
int32_t ShownAddress(const Console& console) {
  std::string digits;
  for (int column = PanelField::kValueColumn; column < PanelField::kValueColumn + 6; ++column) {
    digits += static_cast<char>(console.At(column, PanelField::kCurrentAddressRow).character);
  }
  return ParseHex(digits);
}

}  // namespace

std::string_view StepOfMessage(std::string_view message) {
  for (const StepName& entry : kSteps) {
    if (entry.message == message) return entry.step;
  }
  return {};
}

std::string FormatProgress(std::string_view step, int32_t address, int percent,
                           int64_t bytesPerSecond, int64_t secondsLeft) {
  char left[32] = "-:-- left";
  if (secondsLeft >= 0) {
    std::snprintf(left, sizeof left, "%lld:%02lld left", static_cast<long long>(secondsLeft / 60),
                  static_cast<long long>(secondsLeft % 60));
  }
  char line[96];
  std::snprintf(line, sizeof line, "%-7.*s  %s  %3d%%  %lld B/s  %s",
                static_cast<int>(step.size()), step.data(), HexString(address, 6).c_str(),
                percent, static_cast<long long>(bytesPerSecond), left);
  return line;
}

void ProgressLine::Poll() {
  if (!enabled_) return;
  const uint64_t now = clock_.NowMs();
  if (everPolled_ && now - lastDrawMs_ < kRedrawMs) return;
  std::string_view step = StepOfMessage(ConsoleRowText(console_, kMessageRow));
  if (step.empty()) return;
  if (step != step_) {
    step_ = std::string(step);
    stepStartMs_ = now;
  }
  everPolled_ = true;
  lastDrawMs_ = now;
  const int64_t start = state_.startAddress;
  const int64_t total = std::max<int64_t>(int64_t{state_.endAddress} - start + 1, 1);
  const int32_t address = ShownAddress(console_);
  const int64_t done = std::clamp<int64_t>(address - start + 1, 0, total);
  const int64_t elapsedMs = static_cast<int64_t>(now - stepStartMs_);
  const int64_t rate = elapsedMs > 0 ? done * 1000 / elapsedMs : 0;
  // Before the first byte has taken measurable time the time left is not known.
  const int64_t left = rate > 0 ? (total - done + rate - 1) / rate : -1;
  const int percent = static_cast<int>(done * 100 / total);
  write_("\r" + FormatProgress(step_, address, percent, rate, left) + "\x1b[K");
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  write_("\r\x1b[K");
  drawn_ = false;
}
