// The main menu: title, the two boxes, the command lines, the idle loop and the key
// table. Commands report through ProgramState; the status panel shows the outcome at
// the next pass.
#include "shell/main_menu.h"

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
// then the idle state again and again (at least once per pass). With no port there is
// nothing to keep idle, and the key read that follows simply waits.
void IdleUntilKey(Context& ctx) {
  if (!CheckPort(ctx).available) return;
  ConfigureReadSocket(ctx);
  do {
    ResetProgrammer(ctx);
  } while (!ctx.keyboard.KeyPressed());
}

// What the menu does after a command that ran.
struct After {
  bool recomputeCrc;
  bool clearScreen;
};

// A command returns whether its "after" applies: always, but for the editors, which
// apply it only when they ran.
struct Command {
  uint8_t key;
  bool (*run)(Context&);
  After after;
};

bool TogglePortBase(Context& ctx) {
  ctx.state.portBase = NextPortBase(ctx.state.portBase);
  return true;
}

bool ToggleIdCheck(Context& ctx) {
  ctx.state.idCheck = !ctx.state.idCheck;
  return true;
}

bool AutoProgramDevice(Context& ctx) {
  AutoProgram(ctx);
  return true;
}

bool Program(Context& ctx) {
  ProgramDevice(ctx, false);
  return true;
}

bool Blank(Context& ctx) {
  BlankCheck(ctx);
  return true;
}

bool Read(Context& ctx) {
  ReadDevice(ctx);
  return true;
}

bool Verify(Context& ctx) {
  VerifyDevice(ctx, true);
  return true;
}

bool Compare(Context& ctx) {
  VerifyDevice(ctx, false);
  return true;
}

bool LoadData(Context& ctx) {
  LoadDataFile(ctx, true);
  return true;
}

bool SaveData(Context& ctx) {
  SaveDataFile(ctx);
  return true;
}

// The editors run only with a device type selected.
bool EditData(Context& ctx) {
  if (!RequireDevice(ctx)) return false;
  BufferEditor(ctx, true);
  return true;
}

bool DisplayData(Context& ctx) {
  if (!RequireDevice(ctx)) return false;
  BufferEditor(ctx, false);
  return true;
}

bool ChangeFileName(Context& ctx) {
  ctx.state.dataFileName = EditFileName(ctx);
  return true;
}

bool ListDirectory(Context& ctx) {
  ShowDirectory(ctx);
  return true;
}

bool EditTypeLibrary(Context& ctx) {
  TypeLibraryEditor(ctx);
  return true;
}

bool StartAddress(Context& ctx) {
  EditStartAddress(ctx);
  return true;
}

bool EndAddress(Context& ctx) {
  EditEndAddress(ctx);
  return true;
}

constexpr After kNothing{false, false};
constexpr After kChecksum{true, false};
constexpr After kRedraw{false, true};
constexpr After kRedrawAndChecksum{true, true};

constexpr Command kCommands[] = {
    {'A', AutoProgramDevice, kNothing},  {'P', Program, kNothing},
    {'B', Blank, kNothing},              {'R', Read, kChecksum},
    {'V', Verify, kNothing},             {'C', Compare, kNothing},
    {'L', LoadData, kChecksum},          {'S', SaveData, kNothing},
    {'E', EditData, kRedrawAndChecksum}, {'D', DisplayData, kRedraw},
    {'F', ChangeFileName, kNothing},     {'\\', ListDirectory, kRedraw},
    {'T', EditTypeLibrary, kRedrawAndChecksum},
    {'I', ToggleIdCheck, kNothing},      {'[', StartAddress, kNothing},
    {']', EndAddress, kNothing},         {'H', TogglePortBase, kNothing},
};

// Runs the command of an upper-cased key; a key not in the table does nothing.
void RunCommand(Context& ctx, uint8_t key, bool& clear) {
  for (const Command& command : kCommands) {
    if (command.key != key) continue;
    if (!command.run(ctx)) return;
    if (command.after.recomputeCrc) ComputeCrc(ctx);
    if (command.after.clearScreen) clear = true;
    return;
  }
}

}  // namespace

uint16_t NextPortBase(uint16_t portBase) {
  switch (portBase) {
    case 0x378: return 0x278;
    case 0x278: return 0x3BC;
    case 0x3BC: return 0x378;
    default: return 0x278;
  }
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
    uint8_t key = UpCase(ctx.keyboard.ReadKey());
    if (ctx.keyboard.QuitRequested()) return;
    if (key == 0) {
      ctx.keyboard.ReadKey();  // an extended key is taken whole and does nothing
      continue;
    }
    if (key == 'Q') return;
    RunCommand(ctx, key, clear);
  }
}
