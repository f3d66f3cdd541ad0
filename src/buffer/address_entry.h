// Entry of the address range on the status panel: keys [ and ] of the main menu.
#pragma once

#include <cstdint>

#include "core/context.h"

// The rules an entered address must keep: a start inside the device and below the end,
// an end inside the device and above the start.
bool StartAddressAccepts(const ProgramState& s, int32_t v);
bool EndAddressAccepts(const ProgramState& s, int32_t v);

// Reads a new startAddress in the panel's start field; accepts v < deviceBytes and
// v < endAddress, then recomputes crc16. A refused value beeps and leaves a message
// until the next key.
void EditStartAddress(Context& ctx);
// The same for endAddress in the end field; accepts v < deviceBytes and v > startAddress.
void EditEndAddress(Context& ctx);
