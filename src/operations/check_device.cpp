// The check over the comparing walk, and programming after it.
#include "operations/check_device.h"

#include <string>
#include <utility>

#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "core/hex_string.h"

namespace {

// The check's message for a complete walk.
std::string CheckMessage(const ComparisonCounts& counts) {
  // A byte that differs without needing an erase has only 1 to 0 changes left, so with
  // bytesNeedingErase at 0 the differing bytes are exactly those to program. A device that already
  // matches reports 0 bytes.
  if (counts.bytesNeedingErase == 0) {
    return "Device can take the image: " + std::to_string(counts.bytesDiffering) +
           " bytes to program.";
  }
  return "Device needs erasing: " + std::to_string(counts.bytesNeedingErase) +
         " bytes need a 0 turned to 1, first at " + HexString(counts.firstNeedingErase, 6) +
         ".";
}

// The check's message for a stopped walk, with what it found up to the stop.
std::string StoppedCheckMessage(const ComparisonCounts& counts) {
  return "Device checked up to Last Address: " + std::to_string(counts.bytesDiffering) +
         " bytes differ, " + std::to_string(counts.bytesNeedingErase) +
         " need a 0 turned to 1.";
}

}  // namespace

ComparisonReport CheckDevice(Context& ctx) {
  if (!RequireDevice(ctx)) return RefusedComparison(ctx);
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return RefusedComparison(ctx);
  const ComparisonWalk walk{.setUp = {.socket = SocketUse::Read, .socketBeforeEnable = true},
                            .step = Step::Read,
                            .listed = ListedBytes::NeedingErase,
                            .listLimit = kCheckListedBytes};
  ComparisonFindings findings = RunComparisonWalk(ctx, walk);
  if (findings.walk.end != WalkEnd::Complete) {
    return FinishUnfinishedComparison(ctx, StoppedCheckMessage, std::move(findings));
  }
  const bool canTake = findings.counts.bytesNeedingErase == 0;
  const std::string message = CheckMessage(findings.counts);
  return FinishComparison(ctx, canTake ? OutcomeKind::Done : OutcomeKind::NeedsErasing,
                          message, ctx.state.endAddress, std::move(findings));
}

bool ProgramDeviceOver(Context& ctx) {
  if (Ask(ctx, Question::ProgramDevice) != Answer::Yes) {
    ctx.state.lastOutcome = OutcomeOf(OutcomeKind::Declined, ctx.state.lastAddress);
    return false;
  }
  // A port too slow to program is refused before the check, not after it.
  if (!RequireDevice(ctx) || !RequirePort(ctx) || !RequireBufferRange(ctx) ||
      !RequireFastPort(ctx)) {
    return false;
  }
  if (!CheckDevice(ctx).Passed()) return false;
  return ProgramDevice(ctx, ProgramMode::Unattended, HeldBytes::SkipHeld);
}
