// The blank check over the operation frame. It does not use the DataBuffer and does
// not ask for a device type; without a port it refuses before touching anything.
#include "operations/blank_check.h"

#include "screen/status_panel.h"
#include "operations/operation_frame.h"
#include "screen/screen_primitives.h"

bool BlankCheck(Context& ctx) {
  if (!RequirePort(ctx)) return false;
  SetUpProgrammer(ctx, {.socket = SocketUse::Read});
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  AnnounceStep(ctx, Step::BlankCheck);
  WalkOutcome outcome = WalkAddresses(ctx, [&ctx](int32_t address, BufferPosition) {
    const uint8_t read = ReadDeviceByte(ctx);
    if (read == 0xFF || PortFailed(ctx)) return true;
    NoteFailedByte(ctx.state.lastOutcome, {address, 0xFF, read});
    return false;
  });
  switch (outcome.end) {
    case WalkEnd::Failed:
      FinishOperation(ctx, OutcomeKind::NotBlank, "Device FAILED Blank check.", outcome.address,
                      EndBeep::Beep);
      return false;
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped, "Device is blank up to Last Address.",
                      outcome.address, EndBeep::Beep);
      return false;
    case WalkEnd::PortFailed:
      FinishAtFailedPort(ctx, outcome.address);
      return false;
    case WalkEnd::Complete:
      break;
  }
  return FinishOperation(ctx, OutcomeKind::Done, "Device is BLANK", ctx.state.endAddress,
                         EndBeep::Beep);
}
