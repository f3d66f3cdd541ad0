// The difference report over the comparing walk.
#include "operations/diff_device.h"

#include <cstdint>
#include <string>
#include <utility>

#include "operations/compare_messages.h"
#include "operations/operation_frame.h"
#include "core/hex_string.h"

namespace {

// "Device differs in N bytes (B bits: U 1 where 0 was wanted, E 0 where 1 was wanted)".
std::string DiffersText(const ComparisonCounts& counts) {
  return "Device differs in " + std::to_string(counts.bytesDiffering) + " bytes (" +
         std::to_string(counts.bitsToProgram + counts.bitsToErase) + " bits: " +
         std::to_string(counts.bitsToProgram) + " 1 where 0 was wanted, " +
         std::to_string(counts.bitsToErase) + " 0 where 1 was wanted)";
}

// The message of a walk that went to endAddress.
std::string DiffMessage(const ComparisonCounts& counts) {
  if (counts.bytesDiffering == 0) return kComparesOkMessage;
  return DiffersText(counts) + ", first at " + HexString(counts.firstDifference, 6) + ".";
}

// The message of a stopped walk: what it found up to where it stopped, never more.
std::string StoppedDiffMessage(const ComparisonCounts& counts) {
  if (counts.bytesDiffering == 0) return kComparesUpToMessage;
  return DiffersText(counts) + " up to Last Address.";
}

}  // namespace

ComparisonReport DiffDevice(Context& ctx, Supply supply, DiffList list) {
  if (!RequireDevice(ctx)) return RefusedComparison(ctx);
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return RefusedComparison(ctx);
  const bool atSixVolts = supply == Supply::SixVolts;
  // All of them: as many as the range has bytes, so the list's room is the range's.
  const size_t worked = WorkedByteCount(ctx.state);
  const ComparisonWalk walk{.setUp = {.socket = SocketUse::Read, .supply = supply},
                            .step = atSixVolts ? Step::Verify : Step::Compare,
                            .listed = ListedBytes::Differing,
                            .listLimit = list == DiffList::All ? worked : kDiffListedBytes};
  ComparisonFindings findings = RunComparisonWalk(ctx, walk);
  if (findings.walk.end != WalkEnd::Complete) {
    return FinishUnfinishedComparison(ctx, StoppedDiffMessage, std::move(findings));
  }
  const bool same = findings.counts.bytesDiffering == 0;
  const std::string message = DiffMessage(findings.counts);
  return FinishComparison(ctx, same ? OutcomeKind::Done : OutcomeKind::Differs, message,
                          ctx.state.endAddress, std::move(findings));
}
