// Reading a device into the DataBuffer.
#pragma once

#include "core/context.h"

// Asks first; on Y copies startAddress..endAddress into buffer indices 0 onwards, the
// rest of the buffer 0xFF. Esc stops it at the byte just read.
void ReadDevice(Context& ctx);
