// The read operation over the operation frame. The buffer is changed only after a Y,
// with a device type selected, a port present and a range that fits the buffer.
#include "operations/read_device.h"

#include "buffer/data_buffer.h"
#include "operations/operation_frame.h"
#include "screen/screen_primitives.h"
#include "screen/status_panel.h"

void ReadDevice(Context& ctx) {
  const Answer answer = Ask(ctx, Question::ReadDevice);
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  if (answer != Answer::Yes) {
    ctx.state.lastOutcome = OutcomeOf(OutcomeKind::Declined, 0);
    return;
  }
  if (!RequireDevice(ctx)) return;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return;
  FillBuffer(ctx.state);
  SetUpProgrammer(ctx, {.socket = SocketUse::Read, .socketBeforeEnable = true});
  AnnounceStep(ctx, Step::Read);
  WalkOutcome outcome = WalkAddresses(ctx, [&ctx](int32_t, BufferPosition position) {
    const uint8_t read = ReadDeviceByte(ctx);
    if (!PortFailed(ctx)) BufferByte(ctx.state, position) = read;
    return true;
  });
  switch (outcome.end) {
    case WalkEnd::Failed:  // a read never fails; the work always goes on
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped, "Read operation stopped at Last Address.",
                      outcome.address, EndBeep::Beep);
      return;
    case WalkEnd::PortFailed:
      FinishAtFailedPort(ctx, outcome.address);
      return;
    case WalkEnd::Complete:
      break;
  }
  ResetProgrammer(ctx);
  FinishOperation(ctx, OutcomeKind::Done, "Device contents read OK.", ctx.state.endAddress,
                  EndBeep::Beep);
}
