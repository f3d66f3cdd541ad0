// CRC-16/XMODEM of the image of startAddress..endAddress.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"

// Entry i: the CRC register after the single byte i from a zero register.
extern const std::array<uint16_t, 256> kCrcTable;

// crc16 := the CRC of buffer indices 0..endAddress - startAddress. A range longer than
// the allocated buffer covers only the bytes the buffer holds.
void ComputeCrc(Context& ctx);
// The CRC of a run of bytes, continuing from register.
uint16_t CrcUpdate(uint16_t reg, const uint8_t* bytes, int count);
