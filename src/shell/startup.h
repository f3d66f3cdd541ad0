// Start-up and shut-down in their fixed order, around the main menu.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/context.h"

// Runs the whole program on the given platform; returns the exit code (0 on quit).
// arguments are the command-line parameters after the program name.
int RunVelkor(Context& ctx, const std::vector<std::string>& arguments);

// Lowers lastBlock to 31, after a warning, when too little memory is free for the full
// image.
void CheckMemory(Context& ctx);

// The colour sets by role.
constexpr std::array<uint8_t, 6> kColourSet = {15, 15, 9, 7, 11, 14};
constexpr std::array<uint8_t, 6> kMonochromeSet = {7, 0, 0, 7, 7, 7};
