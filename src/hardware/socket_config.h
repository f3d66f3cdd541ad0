// Socket configuration by device size: the read and program patterns of the
// SocketLatch's seven socket lines for size codes 13..19, written line by line through
// SetSocketLine. Line 4 (writeMode) is no socket line and is never touched here.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

constexpr uint8_t kFirstSizeCode = 13;
constexpr uint8_t kLastSizeCode = 19;

// One pattern per size code 13..19; bit n is socket line n (bits 0 and 4 always 0).
using SocketPatternTable = std::array<uint8_t, kLastSizeCode - kFirstSizeCode + 1>;

constexpr SocketPatternTable kReadSocketPatterns = {
    0b0100'0100,  // 13 "64K":  lines 2, 6
    0b0100'0100,  // 14 "128K": lines 2, 6
    0b0000'0100,  // 15 "256K": line 2
    0b0000'0000,  // 16 "512K": none
    0b0010'1000,  // 17 "1M":   lines 3, 5
    0b0010'1000,  // 18 "2M":   lines 3, 5
    0b0000'1000,  // 19 "4M":   line 3
};

constexpr SocketPatternTable kProgramSocketPatterns = {
    0b0100'0100,  // 13 "64K":  lines 2, 6
    0b0100'0100,  // 14 "128K": lines 2, 6
    0b1000'0100,  // 15 "256K": lines 2, 7
    0b1000'0010,  // 16 "512K": lines 1, 7
    0b0010'1000,  // 17 "1M":   lines 3, 5
    0b0010'1000,  // 18 "2M":   lines 3, 5
    0b1000'1000,  // 19 "4M":   lines 3, 7
};

// The order the lines are written in: line 3 before line 2.
constexpr std::array<int, 7> kSocketLineOrder = {0, 1, 3, 2, 5, 6, 7};

// Writes the read pattern for sizeCode (at least 200 ms); nothing for an unknown size.
void ConfigureReadSocket(Context& ctx);
// Writes the program pattern for sizeCode (at least 200 ms); nothing for an unknown size.
void ConfigureProgramSocket(Context& ctx);
