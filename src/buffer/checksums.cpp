// CRC-32 as zip computes it (table driven, least significant bit first) and the plain
// byte sum, with the CRC-16 of crc.cpp, over a run of bytes or the worked range.
#include "buffer/checksums.h"

#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "core/program_state.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    table[i] = reg;
  }
  return table;
}

}  // namespace

const std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

void SumsAccumulator::Add(std::span<const uint8_t> bytes) {
  crc16_ = CrcUpdate(crc16_, bytes.data(), static_cast<int>(bytes.size()));
  uint32_t reg = crc32Register_;
  uint32_t sum = sum16_;
  for (uint8_t byte : bytes) {
    reg = kCrc32Table[(reg ^ byte) & 0xFFu] ^ (reg >> 8);
    sum += byte;
  }
  crc32Register_ = reg;
  sum16_ = static_cast<uint16_t>(sum);
}

ImageSums SumsAccumulator::Value() const {
  return {crc16_, crc32Register_ ^ 0xFFFFFFFFu, sum16_};
}

ImageSums SumsOf(std::span<const uint8_t> bytes) {
  SumsAccumulator sums;
  sums.Add(bytes);
  return sums.Value();
}

ImageSums RangeSums(const ProgramState& state) {
  SumsAccumulator sums;
  VisitWorkedBytes(state, [&](std::span<const uint8_t> bytes) { sums.Add(bytes); });
  return sums.Value();
}
