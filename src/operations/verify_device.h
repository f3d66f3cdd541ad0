// Verify (at 6 V) and compare (at 5 V): the device against the DataBuffer.
#pragma once

#include "core/context.h"

// Verify reads the device at 6 V (main menu key V), Compare at 5 V (key C).
enum class VerifyMode { Verify, Compare };

// Compares startAddress..endAddress with buffer indices 0 onwards, at the mode's supply,
// and stops at the first difference. True only when all compared equal.
bool VerifyDevice(Context& ctx, VerifyMode mode);
