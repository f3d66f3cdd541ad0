// The read operation over the operation frame. The buffer is changed only after a Y,
// with a device type selected, a port present and a range that fits the buffer.
#include "operations/read_device.h"

#include "buffer/data_buffer.h"
#include "operations/operation_frame.h"
#include "screen/screen_primitives.h"
#include "screen/status_panel.h"

void ReadDevice(Context& ctx) {
  Beep(ctx);
  ShowMessage(ctx, "Read the device using current options, Y/N ?");
  uint8_t key = ReadAnswerKey(ctx);
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  if (key != 'Y') return;
  if (!RequireDevice(ctx)) return;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx)) return;
  FillBuffer(ctx.state);
  SetUpProgrammer(ctx, {.socket = SocketUse::Read, .socketBeforeEnable = true});
  ShowMessage(ctx, "Reading device contents. Please wait...");
  WalkOutcome outcome = WalkAddresses(ctx, [&ctx](int32_t, BufferPosition position) {
    BufferByte(ctx.state, position) = ReadDeviceByte(ctx);
    return true;
  });
  switch (outcome.end) {
    case WalkEnd::Failed:  // a read never fails; the work always goes on
    case WalkEnd::Stopped:
      FinishOperation(ctx, "Read operation stopped at Last Address.", outcome.address,
                      EndBeep::Beep);
      return;
    case WalkEnd::Complete:
      break;
  }
  ResetProgrammer(ctx);
  FinishOperation(ctx, "Device contents read OK.", ctx.state.endAddress, EndBeep::Beep);
}
