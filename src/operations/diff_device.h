// The difference report: the device compared with the buffer over the whole range, every
// difference counted by bytes and by bits of each kind, rather than stopping at the
// first as verify and compare do.
#pragma once

#include <cstddef>

#include "core/context.h"
#include "hardware/programmer_port.h"
#include "operations/comparison_walk.h"

// How many differing bytes the outcome lists unless asked for all of them.
constexpr size_t kDiffListedBytes = 32;

enum class DiffList { First, All };

// Reads startAddress..endAddress once at the supply given (set up as compare, or at
// 6 V as verify), comparing each byte with buffer indices 0 onwards, and returns what
// it found, recorded in the outcome too. It passes when all compared equal: "Device
// compares with memory OK.". Otherwise "Device differs in N bytes (B bits: U 1 where 0
// was wanted, E 0 where 1 was wanted), first at xxxxxx.", Differs, and the differing
// bytes listed (the first kDiffListedBytes, or all). Esc stops it: "Device differs in N
// bytes (B bits: ...) up to Last Address." with what it found before the stop, or
// "Device compares with memory up to Last Address." when nothing differed.
ComparisonReport DiffDevice(Context& ctx, Supply supply, DiffList list);
