// The main menu: the home screen and the one command loop.
#pragma once

#include <cstdint>

#include "core/context.h"

// Draws the menu, keeps the programmer idle while it waits, runs one command per key;
// returns when the operator presses Q (or the program is asked to end).
void MainMenu(Context& ctx);

// The port base that follows the given one when H is pressed.
uint16_t NextPortBase(uint16_t portBase);

// The 79-character title line.
extern const char kTitleText[];
