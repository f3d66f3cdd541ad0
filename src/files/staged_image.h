// The bytes of a text data file, gathered while its records are read and before any of
// them reaches the DataBuffer. A record's address A stands for buffer index A, except
// when every address lies at or above the device's size inside one window of that size
// aligned to it: then the window's base is taken off. Nothing here touches the buffer
// until Settle has found the whole file good.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/data_blocks.h"

struct ProgramState;

enum class StagingFault { None, BeyondBuffer, Overlap };

// What a whole file's records come to: a fault at a file address, or a base taken off.
struct StagingOutcome {
  StagingFault fault = StagingFault::None;
  uint64_t address = 0;  // the file address the fault is at
  uint64_t base = 0;     // subtracted from every address; 0 when the addresses stand
};

class StagedImage {
 public:
  // deviceBytes: the window size of the base rule (at least 1); capacity: the buffer's.
  StagedImage(uint64_t deviceBytes, uint64_t capacity);
  // Gives the byte at a file address.
  void Put(uint64_t address, uint8_t value);
  // Decides the base and checks that every byte lands inside the buffer, once only.
  StagingOutcome Settle() const;
  // Blanks the buffer and writes the staged bytes in, after a Settle without a fault.
  void CopyInto(ProgramState& state) const;
  // The byte staged for a buffer index, or -1 when no record gave it (after Settle).
  int At(uint64_t index) const;
  // The lowest buffer index from index on that a record gave, if any (after Settle).
  std::optional<uint64_t> FirstGivenFrom(uint64_t index) const;

 private:
  // The bytes of one block of the buffer, and which of them a record gave.
  struct Block {
    std::array<uint8_t, kBlockSize> bytes;
    std::array<uint8_t, kBlockSize> given{};
  };
  // The bytes at addresses from one base on, within the buffer's capacity, a block at a
  // time: only the blocks the records touch are made, so a file whose records lie far
  // apart costs no more than its records.
  struct Plane {
    uint64_t base = 0;
    std::vector<std::unique_ptr<Block>> blocks;
    bool overlap = false;
    uint64_t overlapAt = 0;
    bool beyond = false;
    uint64_t lowestBeyond = 0;
    bool any = false;
  };
  void PutInto(Plane& plane, uint64_t address, uint8_t value) const;
  const Plane& Chosen() const;

  uint64_t deviceBytes_;
  uint64_t capacity_;
  Plane direct_;
  Plane window_;
  bool windowHolds_ = true;  // no address so far breaks the base rule
};
