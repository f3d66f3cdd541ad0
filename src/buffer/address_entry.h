// Entry of the address range on the status panel: keys [ and ] of the main menu.
#pragma once

#include "shell/context.h"

// Reads a new startAddress in the panel's start field; accepts v < deviceBytes and
// v < endAddress, then recomputes crc16. A refused value beeps and leaves a message
// until the next key.
void EditStartAddress(Context& ctx);
// The same for endAddress in the end field; accepts v < deviceBytes and v > startAddress.
void EditEndAddress(Context& ctx);
