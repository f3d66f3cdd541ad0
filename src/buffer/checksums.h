// The checksums people compare a ROM image against, beside the panel's CRC-16: the
// CRC-32 that zip archives and ROM set lists give, and the 16-bit sum of the bytes that
// chip labels and other burners show. Pure routines over bytes and the image.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct ProgramState;

// Entry i: the reflected CRC-32 register after the single byte i from a zero register.
extern const std::array<uint32_t, 256> kCrc32Table;

// The three sums of one run of bytes.
struct ImageSums {
  uint16_t crc16 = 0;  // CRC-16/XMODEM, as the status panel shows it
  uint32_t crc32 = 0;  // CRC-32 (polynomial 0xEDB88320 reflected, FFFFFFFF in and out)
  uint16_t sum16 = 0;  // the bytes added up, modulo 65536
  friend bool operator==(const ImageSums&, const ImageSums&) = default;
};

// The sums of bytes given in runs, in order; Value is what one run of them all gives.
class SumsAccumulator {
 public:
  void Add(std::span<const uint8_t> bytes);
  ImageSums Value() const;

 private:
  uint16_t crc16_ = 0;
  uint32_t crc32Register_ = 0xFFFFFFFFu;
  uint16_t sum16_ = 0;
};

// The sums of one run of bytes.
ImageSums SumsOf(std::span<const uint8_t> bytes);
// The sums of buffer indices 0..endAddress - startAddress, the bytes ComputeCrc covers.
ImageSums RangeSums(const ProgramState& state);
