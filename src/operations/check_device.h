// The check that a device can take the buffer without an erase, and programming over
// what a device holds once the check has passed. An EPROM cell goes from 1 to 0 by
// programming and back only by an erase, so a device can take the buffer whenever no
// byte needs a 0 turned to 1.
#pragma once

#include <cstddef>

#include "core/context.h"
#include "operations/comparison_walk.h"

// How many of the bytes that need erasing the check's outcome lists.
constexpr size_t kCheckListedBytes = 32;

// Reads startAddress..endAddress at 5 V, set up as the read is, and compares every byte
// with buffer indices 0 onwards, and returns what it found, recorded in the outcome too.
// It passes when no byte needs a 0 turned to 1: "Device can take the image: N bytes to
// program." (N bytes differ). Otherwise "Device needs erasing: N bytes need a 0 turned
// to 1, first at xxxxxx.", NeedsErasing, and the first of those bytes listed. Esc
// stops it: "Device checked up to Last Address: N bytes differ, E need a 0 turned to
// 1." with what it found before the stop.
ComparisonReport CheckDevice(Context& ctx);

// Asks first, as ProgramDevice does; then CheckDevice, and only when it passes the
// programming, unattended, of the bytes that do not hold their value at 6 V yet.
// Nothing is programmed when the check fails. True only when the programming ran to
// endAddress.
bool ProgramDeviceOver(Context& ctx);
