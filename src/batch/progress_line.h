// The progress line of velkor-batch on a terminal's standard error: the step that
// runs, the address, the percentage of the range, the rate and the time left, from the
// progress values the operations report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "core/questions.h"
#include "platform/clock.h"

// The short name of a step ("blank", "read", "verify", "compare", "program").
std::string_view StepName(Step step);

// One progress line: "program  001a40   41%  5120 B/s  0:07 left"; a secondsLeft
// below 0 (not known yet) shows as "-:-- left".
std::string FormatProgress(std::string_view step, int32_t address, int percent,
                           int64_t bytesPerSecond, int64_t secondsLeft);

class ProgressLine {
 public:
  static constexpr uint64_t kRedrawMs = 100;  // at most 10 redraws a second

  // write receives the bytes for the terminal; nothing is written while disabled.
  ProgressLine(const ProgramState& state, Clock& clock,
               std::function<void(std::string_view)> write, bool enabled)
      : state_(state), clock_(clock), write_(std::move(write)), enabled_(enabled) {}

  // Takes the address a step works; redraws the line when the last redraw is at least
  // kRedrawMs old. Addresses below startAddress, clocked past without work, show nothing.
  void Show(const Progress& progress);
  // Shows "calibrating" while the timing calibration runs; the first progress replaces it.
  void ShowCalibrating();
  // Wipes the line, if one was drawn.
  void Clear();

 private:
  const ProgramState& state_;
  Clock& clock_;
  std::function<void(std::string_view)> write_;
  bool enabled_;
  bool drawn_ = false;
  bool everShown_ = false;
  uint64_t lastDrawMs_ = 0;
  Step step_ = Step::BlankCheck;
  uint64_t stepStartMs_ = 0;
};
