// The main menu: the home screen and the one command loop.
#pragma once

#include <cstdint>
#include <vector>

#include "core/context.h"

// Draws the menu, keeps the programmer idle while it waits, runs one command per key;
// returns when the operator presses Q (or the program is asked to end).
void MainMenu(Context& ctx);

// The port base that follows the given one when H is pressed: 378, 278, 3BC, then the
// machine's other bases (machineBases, any order; 0 is skipped) ascending, back to 378.
// Any base not in that cycle goes to 278.
uint16_t NextPortBase(uint16_t portBase, const std::vector<uint16_t>& machineBases = {});

// The 79-character title line.
extern const char kTitleText[];
