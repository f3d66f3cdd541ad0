// Verify and compare over the operation frame; the two differ only in the supply and
// the wait message. Only a complete run resets the programmer.
#include "operations/verify_device.h"

#include "screen/status_panel.h"
#include "operations/compare_messages.h"
#include "operations/operation_frame.h"
#include "screen/screen_primitives.h"

bool VerifyDevice(Context& ctx, VerifyMode mode) {
  const bool atSixVolts = mode == VerifyMode::Verify;
  if (!RequireDevice(ctx)) return false;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return false;
  SetUpProgrammer(ctx, {.socket = SocketUse::Read,
                        .supply = atSixVolts ? Supply::SixVolts : Supply::FiveVolts});
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  AnnounceStep(ctx, atSixVolts ? Step::Verify : Step::Compare);
  WalkOutcome outcome = WalkAddresses(ctx, [&ctx](int32_t address, BufferPosition position) {
    const uint8_t read = ReadDeviceByte(ctx);
    const uint8_t wanted = BufferByte(ctx.state, position);
    if (read == wanted || PortFailed(ctx)) return true;
    NoteFailedByte(ctx.state.lastOutcome, {address, wanted, read});
    return false;
  });
  switch (outcome.end) {
    case WalkEnd::Failed:
      FinishOperation(ctx, OutcomeKind::Differs, "Device does NOT compare with memory.",
                      outcome.address, EndBeep::Beep);
      return false;
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped, kComparesUpToMessage,
                      outcome.address, EndBeep::Beep);
      return false;
    case WalkEnd::PortFailed:
      FinishAtFailedPort(ctx, outcome.address);
      return false;
    case WalkEnd::Complete:
      break;
  }
  ResetProgrammer(ctx);
  return FinishOperation(ctx, OutcomeKind::Done, kComparesOkMessage, ctx.state.endAddress,
                         EndBeep::Beep);
}
