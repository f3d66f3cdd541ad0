// Picking one chip's lane out of a bus image and putting it back.
#include "batch/bus_image.h"

#include <algorithm>

namespace {

// Bus byte of chip address a's lane.
int64_t BusIndex(const BusImage& image, const ByteLane& lane, int64_t address) {
  // With firstChipAddress 0 and lane 1/2, chip address 3 maps to bus byte 3 * 2 + 1 = 7. An
  // address before firstChipAddress gives a negative index, which Gives turns down.
  return (address - image.firstChipAddress) * lane.width + lane.index;
}

// The byte at bus byte index, FF where the image gives none.
uint8_t ByteAt(const BusImage& image, int64_t index) {
  return Gives(image, index) ? image.bytes[static_cast<size_t>(index)] : 0xFF;
}

}  // namespace

bool ParseLane(std::string_view text, ByteLane& lane) {
  if (text.size() != 3 || text[1] != '/') return false;
  const int index = text[0] - '0';
  const int width = text[2] - '0';
  // A character that is no digit gives a number outside these limits, so this one test also
  // rejects letters and signs. lane is written only after it passes.
  if ((width != 2 && width != 4) || index < 0 || index >= width) return false;
  lane = {index, width};
  return true;
}

int64_t RangeBytes(const Placement& placement) {
  // An end below the start counts as an empty range, so ChipBytes never sizes its vector from a
  // negative number.
  return std::max<int64_t>(int64_t{placement.end} - placement.start + 1, 0);
}

bool Gives(const BusImage& image, int64_t index) {
  // The bounds test comes first because given, when not empty, is indexed like bytes and must be
  // as long.
  if (index < 0 || index >= static_cast<int64_t>(image.bytes.size())) return false;
  return image.given.empty() || image.given[static_cast<size_t>(index)] != 0;
}

int64_t ImageWordsFromStart(const BusImage& image, const Placement& placement) {
  const int64_t width = placement.lane.width;
  // Rounds up, so a cut last word still counts: 5 bytes at width 2 make 3 words, and the absent
  // byte reads as FF.
  const int64_t words = (static_cast<int64_t>(image.bytes.size()) + width - 1) / width;
  return std::max<int64_t>(words - (placement.start - image.firstChipAddress), 0);
}

std::optional<int32_t> FirstLaneByteOutside(const BusImage& image, const Placement& placement) {
  const ByteLane& lane = placement.lane;
  const auto size = static_cast<int64_t>(image.bytes.size());
  for (int64_t index = lane.index; index < size; index += lane.width) {
    const int64_t address = index / lane.width + image.firstChipAddress;
    if (address >= placement.start && address <= placement.end) {
      // Goes to the lane's byte at the range's last address; the loop's step then lands on the
      // first address after it. For lane 1/2 and range 0-3 from address 0, index 1 jumps to 7 and
      // continues at 9, address 4.
      index = BusIndex(image, lane, placement.end);  // skip the range
      continue;
    }
    if (Gives(image, index)) return static_cast<int32_t>(address);
  }
  return std::nullopt;
}

std::vector<uint8_t> ChipBytes(const BusImage& image, const Placement& placement) {
  std::vector<uint8_t> chip(static_cast<size_t>(RangeBytes(placement)));
  // 0 stands for no repeating, which also keeps the modulo below from dividing by zero when the
  // image ends before the start.
  const int64_t copyWords = placement.repeat ? ImageWordsFromStart(image, placement) : 0;
  for (size_t p = 0; p < chip.size(); ++p) {
    // With 4 words to copy, position 5 takes word 1 again.
    const int64_t offset = copyWords > 0 ? static_cast<int64_t>(p) % copyWords
                                         : static_cast<int64_t>(p);
    chip[p] = ByteAt(image, BusIndex(image, placement.lane, placement.start + offset));
  }
  return chip;
}

void PutChipBytes(BusImage& image, const Placement& placement,
                  std::span<const uint8_t> chipBytes) {
  const ByteLane& lane = placement.lane;
  // Taking lane.index off again gives the end of the last whole bus word, so the image grows by
  // full words whichever lane is put: 4 chip bytes from the first address at width 2 need 8 bus
  // bytes.
  const int64_t endIndex =
      BusIndex(image, lane, placement.start + static_cast<int64_t>(chipBytes.size())) -
      lane.index;
  if (endIndex > static_cast<int64_t>(image.bytes.size())) {
    image.bytes.resize(static_cast<size_t>(endIndex), 0xFF);
    // Bytes added by growth start as not given, so the FF filler in the other lanes doesn't pass
    // for data.
    if (!image.given.empty()) image.given.resize(image.bytes.size(), 0);
  }
  for (size_t p = 0; p < chipBytes.size(); ++p) {
    const auto index =
        static_cast<size_t>(BusIndex(image, lane, placement.start + static_cast<int64_t>(p)));
    image.bytes[index] = chipBytes[p];
    if (!image.given.empty()) image.given[index] = 1;
  }
}
