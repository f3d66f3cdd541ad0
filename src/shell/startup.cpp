// The program's fixed start-up order, the main menu, and the shut-down that leaves the
// programmer idle and the console as a shell expects it.
#include "shell/startup.h"

#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "hardware/programmer_port.h"
#include "hardware/timing.h"
#include "shell/config_file.h"
#include "shell/main_menu.h"
#include "screen/screen_primitives.h"
#include "screen/screen_questions.h"

namespace {

constexpr int64_t kFullImageMemory = 525000;

// Console, colors and the settings of a fresh run (steps before the configuration).
void SetUpScreenAndDefaults(Context& ctx, const std::vector<std::string>& arguments) {
  ProgramState& s = ctx.state;
  ctx.console.SetCursorShape(0x20, 0);
  s.ColorScheme = kColorSet;
  if (!arguments.empty() && arguments[0] == "M") s.ColorScheme = kMonochromeSet;
  SetColors(ctx, s.ColorScheme[ColorRole::Normal], s.ColorScheme[ColorRole::Background]);
  ctx.console.ClearScreen();
  LoadTypeLibraryAndDefaults(ctx);
}

}  // namespace

void LoadTypeLibraryAndDefaults(Context& ctx) {
  ProgramState& s = ctx.state;
  LoadTypeLibrary(ctx);
  s.dataFileName.clear();
  s.lastMessage.clear();
  s.deviceIndex = 0;
  s.deviceBytes = 1;
  s.startAddress = 0;
  s.endAddress = s.deviceBytes - 1;
  s.portBase = 0x378;
}

void CalibrateTimerShowingWait(Context& ctx) {
  ShowMessage(ctx, "");
  ShowMessage(ctx, "Calibrating Timer...");
  // The operator sees the message before the three seconds of measuring begin.
  ctx.keyboard.ShowScreen();
  CalibrateTimer(ctx);
  ShowMessage(ctx, "");
}

void CheckMemory(Context& ctx) {
  if (ctx.memory.AvailableBytes() >= kFullImageMemory) return;
  Ask(ctx, Question::MemoryWarning);
  ctx.state.lastBlock = 31;
}

RunOutcome RunVelkor(Context& ctx, const std::vector<std::string>& arguments) {
  ctx.files.RemoveStaleTemporaries();
  ctx.state.lastBlock = 63;
  CheckMemory(ctx);
  if (!AllocateBuffer(ctx.state)) {
    return {kSetUpFailure, "cannot allocate the memory image of " +
                               std::to_string(BufferCapacity(ctx.state)) + " bytes"};
  }
  FillBuffer(ctx.state);
  SetUpScreenAndDefaults(ctx, arguments);
  LoadConfig(ctx);
  CalibrateTimerShowingWait(ctx);
  ComputeCrc(ctx);

  MainMenu(ctx);

  RunOutcome outcome;
  if (!SaveConfig(ctx)) outcome.farewell = "the settings could not be written to CONFIG.VLK";
  // The programmer idle, whatever the last operation left behind.
  IdleProgrammerIfPresent(ctx);
  ParkPort(ctx);
  ctx.console.SetCursorShape(11, 12);
  SetColors(ctx, 7, 0);
  ctx.console.ClearScreen();
  return outcome;
}
