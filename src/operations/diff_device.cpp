// The difference report over the comparing walk.
#include "operations/diff_device.h"

#include <limits>
#include <string>

#include "operations/comparison_walk.h"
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

bool DiffDevice(Context& ctx, Supply supply, DiffList list) {
  if (!RequireDevice(ctx)) return false;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return false;
  const bool atSixVolts = supply == Supply::SixVolts;
  const ComparisonWalk walk{
      .setUp = {.socket = SocketUse::Read, .supply = supply},
      .step = atSixVolts ? Step::Verify : Step::Compare,
      .listed = ListedBytes::Differing,
      .listLimit = list == DiffList::All ? std::numeric_limits<size_t>::max() : kDiffListedBytes};
  const WalkOutcome outcome = RunComparisonWalk(ctx, walk);
  switch (outcome.end) {
    case WalkEnd::Failed:  // the comparing walk goes on past every byte
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped,
                      StoppedDiffMessage(ctx.state.lastOutcome.comparison), outcome.address,
                      EndBeep::Beep);
      return false;
    case WalkEnd::Complete:
      break;
  }
  const ComparisonCounts& counts = ctx.state.lastOutcome.comparison;
  const bool same = counts.bytesDiffering == 0;
  FinishOperation(ctx, same ? OutcomeKind::Done : OutcomeKind::Differs, DiffMessage(counts),
                  ctx.state.endAddress, EndBeep::Beep);
  return same;
}
