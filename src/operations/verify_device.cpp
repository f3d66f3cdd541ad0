// Verify and compare over the operation frame; the two differ only in the supply and
// the wait message. Only a complete run resets the programmer.
#include "operations/verify_device.h"

#include "screen/status_panel.h"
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
  ShowMessage(ctx, atSixVolts ? "Verifing Device. Please wait..."
                              : "Comparing Device. Please wait...");
  WalkOutcome outcome = WalkAddresses(ctx, [&ctx](int32_t, BufferPosition position) {
    return ReadDeviceByte(ctx) == BufferByte(ctx.state, position);
  });
  switch (outcome.end) {
    case WalkEnd::Failed:
      FinishOperation(ctx, "Device does NOT compare with memory.", outcome.address,
                      EndBeep::Beep);
      return false;
    case WalkEnd::Stopped:
      FinishOperation(ctx, "Device compares with memory up to Last Address.", outcome.address,
                      EndBeep::Beep);
      return false;
    case WalkEnd::Complete:
      break;
  }
  ResetProgrammer(ctx);
  FinishOperation(ctx, "Device compares with memory OK.", ctx.state.endAddress, EndBeep::Beep);
  return true;
}
