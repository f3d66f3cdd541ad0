// The image of a board's bus, and which of its bytes one chip takes. A board with a
// 16- or 32-bit bus holds its ROM in two or four 8-bit chips: chip K of N takes bus
// bytes K, K + N, K + 2N, ... A bus image is indexed by bus byte; its word w (bytes
// w*N .. w*N + N - 1) stands for chip address firstChipAddress + w. A raw file's first
// word is the range's start; a record file's words are chip addresses from 0. Pure
// routines over bytes: nothing here reads files or touches the device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// --lane K/N: the chip takes byte K of each N-byte bus word. Width 1 is a plain image.
struct ByteLane {
  int index = 0;
  int width = 1;
  friend bool operator==(const ByteLane&, const ByteLane&) = default;
};

// "K/N" with N 2 or 4 and K 0..N-1; false for anything else.
bool ParseLane(std::string_view text, ByteLane& lane);

struct BusImage {
  std::vector<uint8_t> bytes;  // by bus byte
  std::vector<uint8_t> given;  // 1 where the file gives the byte; empty: all given
  int32_t firstChipAddress = 0;
};

// How a command lays the image over the chip: the range it works, the chip's lane,
// and whether a shorter image is repeated to fill the range.
struct Placement {
  int32_t start = 0;
  int32_t end = 0;
  ByteLane lane;
  bool repeat = false;
};

// Bytes of the range: end - start + 1.
int64_t RangeBytes(const Placement& placement);
// Whether the bus image gives bus byte index.
bool Gives(const BusImage& image, int64_t index);
// The bus words the image holds from the range's start on: its size as --repeat copies
// it (0 when it ends before the start).
int64_t ImageWordsFromStart(const BusImage& image, const Placement& placement);
// The lowest chip address outside the range at which the image gives a byte of the
// chip's lane; nothing when all of the lane's bytes lie inside.
std::optional<int32_t> FirstLaneByteOutside(const BusImage& image, const Placement& placement);
// The chip's bytes for the range, buffer index 0 at the start: the lane's byte of each
// chip address, FF where the image gives none; with repeat, the image's words from the
// start over and over (ImageWordsFromStart must be more than 0).
std::vector<uint8_t> ChipBytes(const BusImage& image, const Placement& placement);
// Puts the chip's bytes (buffer index 0 at the start) into their lane of the bus image,
// growing it with FF as needed; the other lanes keep what they hold.
void PutChipBytes(BusImage& image, const Placement& placement,
                  std::span<const uint8_t> chipBytes);
