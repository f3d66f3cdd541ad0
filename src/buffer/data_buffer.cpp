// Allocation and blanking of the memory image, the name tables start-up fills with it,
// and the walk over the worked range.
#include "buffer/data_buffer.h"

#include <algorithm>
#include <new>

#include "core/program_state.h"

namespace {

// Fills sizeNames and algorithmNames; every other entry stays empty.
void FillNameTables(ProgramState& state) {
  static constexpr const char* kSizeNames[kSizeCodeCount] = {"64K", "128K", "256K", "512K",
                                                             "1M",  "2M",   "4M"};
  for (auto& name : state.sizeNames) name.clear();
  // Size codes index sizeNames directly, so entries 0..12 stay empty; code 17 takes kSizeNames[4],
  // "1M".
  for (int code = kFirstSizeCode; code <= kLastSizeCode; ++code) {
    state.sizeNames[code] = kSizeNames[code - kFirstSizeCode];
  }
  for (auto& name : state.algorithmNames) name.clear();
  auto name = [&state](Algorithm algorithm) -> std::string& {
    return state.algorithmNames[static_cast<uint8_t>(algorithm)];
  };
  name(Algorithm::QuickPulse) = "Quick Pulse";
  name(Algorithm::Quick512K) = "512K Quick Pulse";
  name(Algorithm::MultipleVerify) = "Multiple Verify Quick Pulse";
}

}  // namespace

bool AllocateBuffer(ProgramState& state) {
  // lastBlock is a byte and can hold up to 255, while the table has 64 entries; the loops here and
  // in FillBuffer index by it.
  if (state.lastBlock >= kMaxBlocks) state.lastBlock = kMaxBlocks - 1;
  bool allocated = true;
  for (int i = 0; i < kMaxBlocks; ++i) {
    if (i <= state.lastBlock) {
      // A failed allocation leaves null instead of throwing, and the loop goes on to the remaining
      // blocks. A new block starts zeroed, not 0xFF.
      state.DataBuffer[i].reset(new (std::nothrow) BufferBlock());
      allocated = allocated && state.DataBuffer[i] != nullptr;
    } else {
      // Frees blocks left over from an earlier call with a higher lastBlock.
      state.DataBuffer[i].reset();
    }
  }
  FillNameTables(state);
  return allocated;
}

void FillBuffer(ProgramState& state) {
  for (int i = 0; i <= state.lastBlock; ++i) {
    // An entry is null where AllocateBuffer got no memory.
    if (state.DataBuffer[i]) state.DataBuffer[i]->fill(0xFF);
  }
}

int32_t BufferCapacity(const ProgramState& state) {
  return (static_cast<int32_t>(state.lastBlock) + 1) * kBlockSize;
}

void VisitWorkedBytes(const ProgramState& state,
                      const std::function<void(std::span<const uint8_t>)>& visit) {
  // Both ends count, hence the + 1; 64 bits keep the difference from overflowing. An end below the
  // start visits nothing. Range 0x1000..0x3FFF gives 12288 bytes: 8192 from block 0, then 4096
  // from block 1.
  int64_t remaining = int64_t{state.endAddress} - state.startAddress + 1;
  remaining = std::min<int64_t>(remaining, BufferCapacity(state));
  for (size_t block = 0; remaining > 0; ++block) {
    const auto count = static_cast<size_t>(std::min<int64_t>(remaining, kBlockSize));
    visit(std::span<const uint8_t>(state.DataBuffer[block]->data(), count));
    remaining -= static_cast<int64_t>(count);
  }
}
