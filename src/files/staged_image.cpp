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
// beyond the buffer; a plane gets a block when a byte first lands in it.
void StagedImage::PutInto(Plane& plane, uint64_t address, uint8_t value) const {
  uint64_t index = address - plane.base;
  plane.any = true;
  if (index >= capacity_) {
    if (!plane.beyond || address < plane.lowestBeyond) plane.lowestBeyond = address;
    plane.beyond = true;
    return;
  }
  const size_t blockIndex = index / kBlockSize;
  const size_t offset = index % kBlockSize;
  if (blockIndex >= plane.blocks.size()) plane.blocks.resize(blockIndex + 1);
  // Only the given marks start cleared; a byte is read only where one is set.
  if (!plane.blocks[blockIndex]) plane.blocks[blockIndex].reset(new Block);
  Block& block = *plane.blocks[blockIndex];
  if (block.given[offset] && block.bytes[offset] != value && !plane.overlap) {
    plane.overlap = true;
    plane.overlapAt = address;
  }
  block.bytes[offset] = value;
  block.given[offset] = 1;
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
  const size_t blocks =
      std::min<size_t>(plane.blocks.size(), static_cast<size_t>(BufferCapacity(state) / kBlockSize));
  for (size_t b = 0; b < blocks; ++b) {
    if (!plane.blocks[b]) continue;
    const Block& staged = *plane.blocks[b];
    BufferBlock& target = *state.DataBuffer[b];
    for (int offset = 0; offset < kBlockSize; ++offset) {
      if (staged.given[offset]) target[offset] = staged.bytes[offset];
    }
  }
}

int StagedImage::At(uint64_t index) const {
  const Plane& plane = Chosen();
  const size_t blockIndex = index / kBlockSize;
  if (blockIndex >= plane.blocks.size() || !plane.blocks[blockIndex]) return -1;
  const Block& block = *plane.blocks[blockIndex];
  if (!block.given[index % kBlockSize]) return -1;
  return block.bytes[index % kBlockSize];
}

std::optional<uint64_t> StagedImage::FirstGivenFrom(uint64_t index) const {
  const Plane& plane = Chosen();
  for (uint64_t b = index / kBlockSize; b < plane.blocks.size(); ++b) {
    if (!plane.blocks[b]) continue;
    const auto& given = plane.blocks[b]->given;
    const uint64_t from = b == index / kBlockSize ? index % kBlockSize : 0;
    const auto found = std::find(given.begin() + from, given.end(), 1);
    if (found != given.end()) return b * kBlockSize + (found - given.begin());
  }
  return std::nullopt;
}
