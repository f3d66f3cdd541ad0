// The six helpers every screen writes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"

// Moves the cursor to column and row (ignored when off the screen) and writes text.
void WriteAt(Context& ctx, int column, int row, std::string_view text);
// count copies of character.
std::string RepeatChar(uint8_t character, uint8_t count);
// Foreground 0..15 and the low three bits of background; blink off.
void SetColors(Context& ctx, int foreground, int background);
// Shows text centred on the message row 24, or clears the row for an empty text.
void ShowMessage(Context& ctx, std::string_view text);
// The attention tone: 800 Hz for 150 ms (no wait at all for a tone that is not heard).
void Beep(Context& ctx);

constexpr int kMessageRow = 24;
