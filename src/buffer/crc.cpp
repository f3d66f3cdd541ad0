// CRC-16/XMODEM: polynomial 0x1021, most significant bit first, initial 0, no final
// exclusive-or, table driven.
#include "buffer/crc.h"
#include "buffer/data_buffer.h"

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // The byte starts in the register's top half because bits leave from the top: entry 1 shifts
    // from 0x0100 to 0x8000, then the eighth step gives 0x1021.
    uint16_t reg = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      reg = static_cast<uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
    }
    table[i] = reg;
  }
  return table;
}

}  // namespace

const std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

uint16_t CrcUpdate(uint16_t reg, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    // The cast drops the byte that the shift pushes above bit 15; the table index has already used
    // it.
    reg = static_cast<uint16_t>(kCrcTable[((reg >> 8) ^ bytes[i]) & 0xFF] ^ (reg << 8));
  }
  return reg;
}

void ComputeCrc(Context& ctx) {
  uint16_t reg = 0;
  VisitWorkedBytes(ctx.state, [&](std::span<const uint8_t> bytes) {
    // Carrying reg across runs makes the result independent of where they split.
    reg = CrcUpdate(reg, bytes.data(), static_cast<int>(bytes.size()));
  });
  ctx.state.crc16 = reg;
}
