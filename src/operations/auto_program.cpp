// Auto program over the three operations. It refuses up front what programming and
// the compare would refuse (no port, a range beyond the buffer), so that no step runs
// only to have a later one refuse. Each step leaves its own outcome; once the compare
// has run, the outcome keeps the bytes the programming passed over.
#include "operations/auto_program.h"

#include "screen/status_panel.h"
#include "operations/blank_check.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "operations/verify_device.h"

void AutoProgram(Context& ctx) {
  if (!RequireDevice(ctx)) return;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return;
  if (!BlankCheck(ctx)) return;
  ShowStatusPanel(ctx);
  if (!ProgramDevice(ctx, ProgramMode::Unattended)) return;
  const OperationOutcome programmed = ctx.state.lastOutcome;
  ShowStatusPanel(ctx);
  const bool compared = VerifyDevice(ctx, VerifyMode::Compare);
  if (compared) ctx.state.lastMessage = "Device Blank checked, Programmed and Compared OK";
  // The bytes the programming passed over stay the run's, whatever the compare found:
  // the compare stops at the first of them, and it is the programming's list that
  // says which bytes will not take their value.
  OperationOutcome& outcome = ctx.state.lastOutcome;
  outcome.bytesPassedOver = programmed.bytesPassedOver;
  if (compared || programmed.bytesPassedOver > 0) {
    outcome.failedBytes = programmed.failedBytes;
    outcome.failedByteCount = programmed.failedByteCount;
  }
}
