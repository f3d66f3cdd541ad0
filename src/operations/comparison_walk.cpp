// The comparing walk and the counting of one compared byte.
#include "operations/comparison_walk.h"

#include <bit>

#include "screen/status_panel.h"

void CountComparedByte(ComparisonCounts& counts, const ComparisonWalk& walk,
                       FailedByte byte) {
  if (byte.read == byte.wanted) return;
  const int toProgram = std::popcount(static_cast<uint8_t>(byte.read & ~byte.wanted));
  const int toErase = std::popcount(static_cast<uint8_t>(byte.wanted & ~byte.read));
  ++counts.bytesDiffering;
  counts.bitsToProgram += toProgram;
  counts.bitsToErase += toErase;
  if (counts.firstDifference < 0) counts.firstDifference = byte.address;
  if (toErase > 0) {
    ++counts.bytesNeedingErase;
    if (counts.firstNeedingErase < 0) counts.firstNeedingErase = byte.address;
  }
  const bool listed = walk.listed == ListedBytes::Differing || toErase > 0;
  if (listed && counts.listed.size() < walk.listLimit) counts.listed.push_back(byte);
}

WalkOutcome RunComparisonWalk(Context& ctx, const ComparisonWalk& walk) {
  SetUpProgrammer(ctx, walk.setUp);
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  AnnounceStep(ctx, walk.step);
  ComparisonCounts& counts = ctx.state.lastOutcome.comparison;
  WalkOutcome outcome = WalkAddresses(ctx, [&](int32_t address, BufferPosition position) {
    const uint8_t read = ReadDeviceByte(ctx);
    if (!PortFailed(ctx)) {
      CountComparedByte(counts, walk, {address, BufferByte(ctx.state, position), read});
    }
    return true;
  });
  if (outcome.end == WalkEnd::Complete) ResetProgrammer(ctx);
  return outcome;
}
