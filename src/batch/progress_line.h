// The progress line of velkor-batch on a terminal's standard error: the step that
// runs, the address, the percentage of the range, the rate and the time left. It reads
// what the operations show on the (never rendered) console: the wait message on the
// message row names the step, the status panel's current address field the address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "core/program_state.h"

// The short name of the step a wait message stands for; empty for any other text.
std::string_view StepOfMessage(std::string_view message);

// One progress line: "program  001a40   41%  5120 B/s  0:07 left"; a secondsLeft
// below 0 (not known yet) shows as "-:-- left".
std::string FormatProgress(std::string_view step, int32_t address, int percent,
                           int64_t bytesPerSecond, int64_t secondsLeft);

class ProgressLine {
 public:
  static constexpr uint64_t kRedrawMs = 100;  // at most 10 redraws a second

  // write receives the bytes for the terminal; nothing is written while disabled.
  ProgressLine(const Console& console, const ProgramState& state, Clock& clock,
               std::function<void(std::string_view)> write, bool enabled)
      : console_(console), state_(state), clock_(clock), write_(std::move(write)),
        enabled_(enabled) {}

  // Redraws the line when the last redraw is at least kRedrawMs old.
  void Poll();
  // Wipes the line, if one was drawn.
  void Clear();

 private:
  const Console& console_;
  const ProgramState& state_;
  Clock& clock_;
  std::function<void(std::string_view)> write_;
  bool enabled_;
  bool drawn_ = false;
  bool everPolled_ = false;
  uint64_t lastDrawMs_ = 0;
  std::string step_;
  uint64_t stepStartMs_ = 0;
};
