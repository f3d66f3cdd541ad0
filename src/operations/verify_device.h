// Verify (at 6 V) and compare (at 5 V): the device against the DataBuffer.
#pragma once

#include "core/context.h"

// Compares startAddress..endAddress with buffer indices 0 onwards, at 6 V when
// atSixVolts, and stops at the first difference. True only when all compared equal.
bool VerifyDevice(Context& ctx, bool atSixVolts);
