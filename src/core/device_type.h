// The 45-byte device type record, laid out in memory exactly as in TYPEFILE.VLK:
// little-endian, no padding. Only bytes live here, so a record read from a file made
// elsewhere is kept byte for byte whatever its fields hold.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/programmer_wiring.h"

struct DeviceType {
  uint8_t descriptionLength = 0;
  std::array<uint8_t, 35> descriptionCharacters{};
  uint8_t vccVolts = 0;
  std::array<uint8_t, 2> pulseWidthBytes{};  // unsigned 16-bit, little-endian
  uint8_t sizeCode = 0;
  uint8_t pulseRetries = 0;
  uint8_t finalPulseFactor = 0;
  uint8_t algorithm = 0;
  uint8_t manufacturerId = 0;
  uint8_t deviceId = 0;
};
static_assert(sizeof(DeviceType) == 45, "DeviceType must be the 45-byte file record");

// Whether a size code is one the programmer's socket is wired for (kFirstSizeCode ..
// kLastSizeCode, 13..19).
constexpr bool IsKnownSizeCode(uint8_t code) {
  return code >= kFirstSizeCode && code <= kLastSizeCode;
}

// The programming algorithm a record's algorithm byte names. Bytes 3..255 are Unknown;
// the record keeps the byte itself, so a file made elsewhere is saved as it was read.
// Switches on it have no default, so a missing case is a compiler warning.
enum class Algorithm : uint8_t { QuickPulse = 0, Quick512K = 1, MultipleVerify = 2, Unknown = 3 };

constexpr Algorithm AlgorithmOf(uint8_t byte) {
  return byte < static_cast<uint8_t>(Algorithm::Unknown) ? static_cast<Algorithm>(byte)
                                                         : Algorithm::Unknown;
}

constexpr int kDeviceTypeRecordSize = 45;
constexpr int kTypeLibrarySlots = 251;
constexpr int kMaxDeviceTypes = 250;

// The stored pulse width, unsigned as in the file.
inline uint16_t PulseWidth(const DeviceType& type) {
  return static_cast<uint16_t>(type.pulseWidthBytes[0] | (type.pulseWidthBytes[1] << 8));
}
inline void SetPulseWidth(DeviceType& type, uint16_t width) {
  type.pulseWidthBytes[0] = static_cast<uint8_t>(width & 0xFF);
  type.pulseWidthBytes[1] = static_cast<uint8_t>(width >> 8);
}

// The description as the record holds it: at most 35 characters, whatever the stored
// length byte claims.
inline std::string Description(const DeviceType& type) {
  int length = type.descriptionLength > 35 ? 35 : type.descriptionLength;
  return std::string(type.descriptionCharacters.begin(),
                     type.descriptionCharacters.begin() + length);
}
inline void SetDescription(DeviceType& type, std::string_view text) {
  int length = text.size() > 35 ? 35 : static_cast<int>(text.size());
  type.descriptionCharacters.fill(' ');
  for (int i = 0; i < length; ++i) type.descriptionCharacters[i] = static_cast<uint8_t>(text[i]);
  type.descriptionLength = static_cast<uint8_t>(length);
}
