// The main menu: title, the two boxes, the command lines, the idle loop and the key
// table. Commands report through ProgramState; the status panel shows the outcome at
// the next pass.
#include "shell/main_menu.h"

#include <algorithm>
#include <array>
#include <string>

#include "screen/status_panel.h"
#include "buffer/address_entry.h"
#include "buffer/buffer_editor.h"
#include "buffer/crc.h"
#include "devicetypes/type_library_editor.h"
#include "files/data_file.h"
#include "files/directory_listing.h"
#include "files/file_name_entry.h"
#include "operations/auto_program.h"
#include "operations/blank_check.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"
#include "hardware/programmer_port.h"
#include "hardware/socket_config.h"
#include "screen/screen_primitives.h"
#include "platform/letter_case.h"

const char kTitleText[] =
    " Velkor - Version 2.00    EPROM programmer control    (c) the Velkor developers";
static_assert(sizeof(kTitleText) - 1 == 79, "the title is 79 characters");

namespace {

struct MenuLine {
  int row;
  const char* hotKey;
  const char* rest;
};

constexpr std::array<MenuLine, 17> kMenuLines{{
    {4, "A", "uto program"},        {5, "P", "rogram"},
    {6, "B", "lank check"},         {7, "R", "ead"},
    {8, "V", "erify  (6V)"},        {9, "C", "ompare (5V)"},
    {10, "L", "oad data"},          {11, "S", "ave data"},
    {12, "E", "dit data"},          {13, "D", "isplay data"},
    {14, "F", "ilename"},           {15, "\\", " Directory"},
    {16, "T", "ype Library"},       {17, "I", "D Check : "},
    {18, "[]", " Start/End Address"}, {19, "H", "ex Address : "},
    {20, "Q", "uit"},
}};

// One double-line box: top at (left, 3), sides down to row 20, bottom on row 21.
void DrawBox(Context& ctx, int left, int right) {
  uint8_t inner = static_cast<uint8_t>(right - left - 1);
  WriteAt(ctx, left, 3, "\xC9" + RepeatChar(0xCD, inner) + "\xBB");
  for (int row = 4; row <= 20; ++row) {
    WriteAt(ctx, left, row, "\xBA");
    WriteAt(ctx, right, row, "\xBA");
  }
  WriteAt(ctx, left, 21, "\xC8" + RepeatChar(0xCD, inner) + "\xBC");
}

// Title, boxes and menu lines; the status panel fills in the rest.
void DrawMenuScreen(Context& ctx, bool clear) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Title], scheme[ColorRole::Background]);
  ctx.console.MoveCursor(1, 1);
  if (clear) ctx.console.ClearScreen();
  ctx.console.Write(kTitleText);
  ctx.console.WriteLineEnd();
  ctx.console.Write(RepeatChar(0xDF, 80));
  ctx.console.WriteLineEnd();

  ctx.console.SetForeground(scheme[ColorRole::Frame]);
  DrawBox(ctx, 2, 26);
  DrawBox(ctx, 27, 79);
  WriteAt(ctx, 10, 3, "\xB5Options\xC6");
  WriteAt(ctx, 50, 3, "\xB5Settings\xC6");

  ctx.console.SetForeground(scheme[ColorRole::Normal]);
  for (const MenuLine& line : kMenuLines) {
    ctx.console.SetIntensity(true);
    WriteAt(ctx, 5, line.row, line.hotKey);
    ctx.console.SetIntensity(false);
    ctx.console.Write(line.rest);
  }
}

// Keeps the programmer idle until a key is waiting: the read socket for the device once,
// then the idle state again and again (at least once per pass). With no port, or one
// that has failed, there is nothing to keep idle, and the key read that follows simply
// waits. A port that fails here is reported on the status panel at once and left
// alone until the next device command claims it afresh.
void IdleUntilKey(Context& ctx) {
  if (!CheckPort(ctx).available) return;
  ConfigureReadSocket(ctx);
  do {
    ResetProgrammer(ctx);
  } while (!PortFailed(ctx) && !ctx.keyboard.KeyPressed());
  if (!PortFailed(ctx)) return;
  ReportPortFailure(ctx);
  ShowStatusPanel(ctx);
  ctx.keyboard.ShowScreen();
}

// What the menu does after a command that ran: recompute the checksum (the image or
// the range may have changed), clear the screen (the command drew one of its own).
struct After {
  bool recomputeCrc;
  bool clearScreen;
};

constexpr After kNothing{false, false};
constexpr After kChecksum{true, false};
constexpr After kRedraw{false, true};
constexpr After kRedrawAndChecksum{true, true};

// What a command needs before it runs. The editors run only with a device type
// selected; refused, they do nothing, and nothing is done after them.
enum class Needs { Nothing, Device };

// The bases of the machine's own ports, asked afresh at each H (none without a list).
std::vector<uint16_t> MachineBases(Context& ctx) {
  return ctx.machinePorts ? ctx.machinePorts->PortBases() : std::vector<uint16_t>{};
}

// H: the port left parked, as at the program's end, since the backend lets it go when
// the base changes and its next claim must clock no latch; then the next base.
void ChangePortBase(Context& ctx) {
  ParkPort(ctx);
  ctx.state.portBase = NextPortBase(ctx.state.portBase, MachineBases(ctx));
}

// One command key of the menu.
struct Command {
  uint8_t key;
  void (*run)(Context&);
  After after;
  Needs needs = Needs::Nothing;
};

constexpr Command kCommands[] = {
    {'A', [](Context& c) { AutoProgram(c); }, kNothing},
    {'P', [](Context& c) { ProgramDevice(c, ProgramMode::AskFirst); }, kNothing},
    {'B', [](Context& c) { BlankCheck(c); }, kNothing},
    {'R', [](Context& c) { ReadDevice(c); }, kChecksum},
    {'V', [](Context& c) { VerifyDevice(c, VerifyMode::Verify); }, kNothing},
    {'C', [](Context& c) { VerifyDevice(c, VerifyMode::Compare); }, kNothing},
    {'L', [](Context& c) { LoadDataFile(c, true); }, kChecksum},
    {'S', [](Context& c) { SaveDataFile(c); }, kNothing},
    {'E', [](Context& c) { BufferEditor(c, BufferEditorMode::EditImage); }, kRedrawAndChecksum,
     Needs::Device},
    {'D', [](Context& c) { BufferEditor(c, BufferEditorMode::DisplayImage); }, kRedraw,
     Needs::Device},
    {'F', [](Context& c) { c.state.dataFileName = EditFileName(c); }, kNothing},
    {'\\', [](Context& c) { ShowDirectory(c); }, kRedraw},
    {'T', [](Context& c) { TypeLibraryEditor(c); }, kRedrawAndChecksum},
    {'I', [](Context& c) { c.state.idCheck = !c.state.idCheck; }, kNothing},
    {'[', [](Context& c) { EditStartAddress(c); }, kNothing},
    {']', [](Context& c) { EditEndAddress(c); }, kNothing},
    // Redrawn whole, so a four-digit base leaves no digit behind a three-digit one.
    {'H', ChangePortBase, kRedraw},
};

// Runs the command of an upper-cased key; a key not in the table does nothing.
void RunCommand(Context& ctx, uint8_t key, bool& clear) {
  for (const Command& command : kCommands) {
    if (command.key != key) continue;
    if (command.needs == Needs::Device && !RequireDevice(ctx)) return;
    command.run(ctx);
    if (command.after.recomputeCrc) ComputeCrc(ctx);
    if (command.after.clearScreen) clear = true;
    return;
  }
}

}  // namespace

uint16_t NextPortBase(uint16_t portBase, const std::vector<uint16_t>& machineBases) {
  std::vector<uint16_t> cycle = {0x378, 0x278, 0x3BC};
  std::vector<uint16_t> others;
  for (uint16_t base : machineBases) {
    if (base != 0 && std::find(cycle.begin(), cycle.end(), base) == cycle.end()) {
      others.push_back(base);
    }
  }
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  cycle.insert(cycle.end(), others.begin(), others.end());
  auto at = std::find(cycle.begin(), cycle.end(), portBase);
  if (at == cycle.end()) return 0x278;
  return ++at == cycle.end() ? cycle.front() : *at;
}

void MainMenu(Context& ctx) {
  bool clear = true;
  for (;;) {
    DrawMenuScreen(ctx, clear);
    ShowStatusPanel(ctx);
    // The operator sees what the last key did now, not after the socket's waits.
    ctx.keyboard.ShowScreen();
    clear = false;
    IdleUntilKey(ctx);
    const Key key = ctx.keyboard.ReadKey();
    if (ctx.keyboard.QuitRequested()) return;
    if (key.extended) continue;  // no command has an extended key
    const uint8_t command = UpCase(key.code);
    if (command == 'Q') return;
    RunCommand(ctx, command, clear);
  }
}
