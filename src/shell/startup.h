// Start-up and shut-down in their fixed order, around the main menu.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/context.h"

// The exit code of a run that could not be set up (the memory image not allocated).
constexpr int kSetUpFailure = 2;

// How a run ended: the exit code (0 on quit, kSetUpFailure when it could not start) and,
// when the settings could not be written on the way out or the run could not start, a
// line for the operator once the screen is gone.
struct RunOutcome {
  int exitCode = 0;
  std::string farewell;
};

// Runs the whole program on the given platform. arguments are the command-line
// parameters after the program name.
RunOutcome RunVelkor(Context& ctx, const std::vector<std::string>& arguments);

// The timer calibration with "Calibrating Timer..." on the message row meanwhile,
// shown on the screen before the measurement starts; the row is cleared after.
void CalibrateTimerShowingWait(Context& ctx);

// Loads the type library and sets the settings of a fresh run, before the configuration
// file: no data file, no device type, the one-byte range, port 378.
void LoadTypeLibraryAndDefaults(Context& ctx);

// Lowers lastBlock to 31, after a warning, when too little memory is free for the full
// image.
void CheckMemory(Context& ctx);

// The color sets by role.
constexpr std::array<uint8_t, 6> kColorSet = {15, 15, 9, 7, 11, 14};
constexpr std::array<uint8_t, 6> kMonochromeSet = {7, 0, 0, 7, 7, 7};
