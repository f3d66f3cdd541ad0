// The blank check: every byte of the range must read 0xFF.
#pragma once

#include "core/context.h"

// Reads startAddress..endAddress and stops at the first byte that is not 0xFF. True
// only when every byte was blank. Leaves the programmer enabled at every end.
bool BlankCheck(Context& ctx);
