// Auto program over the three operations. It refuses up front what programming and
// the compare would refuse (no port, a range beyond the buffer), so that no step runs
// only to have a later one refuse.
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
  ShowStatusPanel(ctx);
  if (VerifyDevice(ctx, VerifyMode::Compare)) {
    ctx.state.lastMessage = "Device Blank checked, Programmed and Compared OK";
  }
}
