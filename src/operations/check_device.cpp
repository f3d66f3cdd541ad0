// The check over the comparing walk, and programming after it.
#include "operations/check_device.h"

#include <string>

#include "operations/comparison_walk.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "core/hex_string.h"

namespace {

// The check's message for a complete walk.
std::string CheckMessage(const ComparisonCounts& counts) {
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

bool CheckDevice(Context& ctx) {
  if (!RequireDevice(ctx)) return false;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return false;
  const ComparisonWalk walk{.setUp = {.socket = SocketUse::Read, .socketBeforeEnable = true},
                            .step = Step::Read,
                            .listed = ListedBytes::NeedingErase,
                            .listLimit = kCheckListedBytes};
  const WalkOutcome outcome = RunComparisonWalk(ctx, walk);
  switch (outcome.end) {
    case WalkEnd::Failed:  // the comparing walk goes on past every byte
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped,
                      StoppedCheckMessage(ctx.state.lastOutcome.comparison), outcome.address,
                      EndBeep::Beep);
      return false;
    case WalkEnd::Complete:
      break;
  }
  const ComparisonCounts& counts = ctx.state.lastOutcome.comparison;
  const bool canTake = counts.bytesNeedingErase == 0;
  FinishOperation(ctx, canTake ? OutcomeKind::Done : OutcomeKind::NeedsErasing,
                  CheckMessage(counts), ctx.state.endAddress, EndBeep::Beep);
  return canTake;
}

bool ProgramDeviceOver(Context& ctx) {
  if (Ask(ctx, Question::ProgramDevice) != Answer::Yes) {
    ctx.state.lastOutcome = OutcomeOf(OutcomeKind::Declined, ctx.state.lastAddress);
    return false;
  }
  if (!CheckDevice(ctx)) return false;
  return ProgramDevice(ctx, ProgramMode::Unattended);
}
