// Gathering a text data file's bytes in two planes at once: one at the addresses as
// they stand, one relative to the window the first address opened. Which one is used is
// known only once every record is read.
#include "files/staged_image.h"

#include <algorithm>

#include "buffer/data_buffer.h"
#include "core/program_state.h"

StagedImage::StagedImage(uint64_t deviceBytes, uint64_t capacity)
    : deviceBytes_(std::max<uint64_t>(deviceBytes, 1)), capacity_(capacity) {}

// Stores a byte into a plane, noting the first clash and the lowest byte that lies
// beyond the buffer; the planes grow as far as their highest byte.
void StagedImage::PutInto(Plane& plane, uint64_t address, uint8_t value) const {
  uint64_t index = address - plane.base;
  plane.any = true;
  if (index >= capacity_) {
    if (!plane.beyond || address < plane.lowestBeyond) plane.lowestBeyond = address;
    plane.beyond = true;
    return;
  }
  if (index >= plane.bytes.size()) {
    uint64_t grown = std::max<uint64_t>({index + 1, plane.bytes.size() * 2, 4096});
    grown = std::min<uint64_t>(grown, capacity_);
    plane.bytes.resize(grown, 0xFF);
    plane.given.resize(grown, 0);
  }
  if (plane.given[index] && plane.bytes[index] != value && !plane.overlap) {
    plane.overlap = true;
    plane.overlapAt = address;
  }
  plane.bytes[index] = value;
  plane.given[index] = 1;
}

void StagedImage::Put(uint64_t address, uint8_t value) {
  PutInto(direct_, address, value);
  if (!windowHolds_) return;
  if (address < deviceBytes_) {
    windowHolds_ = false;
  } else if (!window_.any) {
    window_.base = address - address % deviceBytes_;
  } else if (address < window_.base || address - window_.base >= deviceBytes_) {
    windowHolds_ = false;
  }
  if (windowHolds_) PutInto(window_, address, value);
}

const StagedImage::Plane& StagedImage::Chosen() const {
  return windowHolds_ && window_.any ? window_ : direct_;
}

StagingOutcome StagedImage::Settle() const {
  const Plane& plane = Chosen();
  StagingOutcome outcome;
  outcome.base = plane.base;
  if (plane.beyond) {
    outcome.fault = StagingFault::BeyondBuffer;
    outcome.address = plane.lowestBeyond;
  } else if (plane.overlap) {
    outcome.fault = StagingFault::Overlap;
    outcome.address = plane.overlapAt;
  }
  return outcome;
}

void StagedImage::CopyInto(ProgramState& state) const {
  FillBuffer(state);
  const Plane& plane = Chosen();
  size_t length = std::min<size_t>(plane.bytes.size(), BufferCapacity(state));
  int block = 0;
  int offset = 0;
  for (size_t p = 0; p < length; ++p) {
    if (plane.given[p]) (*state.DataBuffer[block])[offset] = plane.bytes[p];
    if (++offset == kBlockSize) {
      offset = 0;
      ++block;
    }
  }
}

int StagedImage::At(uint64_t index) const {
  const Plane& plane = Chosen();
  if (index >= plane.bytes.size() || !plane.given[index]) return -1;
  return plane.bytes[index];
}
