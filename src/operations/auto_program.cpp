// Auto program over the three operations. It refuses up front what programming and
// the compare would refuse (no port, a range beyond the buffer), so that no step runs
// only to have a later one refuse. Each step leaves its own outcome; once the compare
// has run, the outcome keeps the bytes the programming passed over.
#include "operations/auto_program.h"

#include "screen/status_panel.h"
#include "operations/blank_check.h"
#include "operations/check_device.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "operations/verify_device.h"

namespace {

// The first step, true when programming may follow.
bool RunFirstStep(Context& ctx, AutoFirstStep first) {
  switch (first) {
    case AutoFirstStep::BlankCheck: return BlankCheck(ctx);
    case AutoFirstStep::CheckOver: return CheckDevice(ctx).Passed();
  }
  return false;
}

const char* CombinedMessage(AutoFirstStep first) {
  switch (first) {
    case AutoFirstStep::BlankCheck: return "Device Blank checked, Programmed and Compared OK";
    case AutoFirstStep::CheckOver: return "Device checked, Programmed and Compared OK";
  }
  return "";
}

}  // namespace

void AutoProgram(Context& ctx) { AutoProgram(ctx, AutoFirstStep::BlankCheck); }

void AutoProgram(Context& ctx, AutoFirstStep first) {
  if (!RequireDevice(ctx)) return;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx) || !RequireFastPort(ctx)) return;
  if (!RunFirstStep(ctx, first)) return;
  ShowStatusPanel(ctx);
  // Over a chip's contents, a byte that holds its value already needs no pulse.
  const HeldBytes held = first == AutoFirstStep::CheckOver ? HeldBytes::SkipHeld
                                                           : HeldBytes::Program;
  if (!ProgramDevice(ctx, ProgramMode::Unattended, held)) return;
  const OperationOutcome programmed = ctx.state.lastOutcome;
  ShowStatusPanel(ctx);
  const bool compared = VerifyDevice(ctx, VerifyMode::Compare);
  if (compared) ctx.state.lastMessage = CombinedMessage(first);
  // The bytes the programming passed over stay the run's, whatever the compare found:
  // the compare stops at the first of them, and it is the programming's list that
  // says which bytes will not take their value.
  OperationOutcome& outcome = ctx.state.lastOutcome;
  outcome.bytesPassedOver = programmed.bytesPassedOver;
  if (compared || programmed.bytesPassedOver > 0) {
    outcome.listed = programmed.listed;
    outcome.listedBytes = programmed.listedBytes;
  }
}
