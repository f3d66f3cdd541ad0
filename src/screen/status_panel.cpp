// Draws the status panel. It keeps no state and writes over what is on the screen;
// only the end of the last-message row is cleared.
#include "screen/status_panel.h"

#include <string>

#include "platform/screen_name.h"
#include "screen/screen_primitives.h"
#include "core/hex_string.h"

namespace {

// The widest text that still ends inside the box (column 78) from a given column.
std::string FitFrom(int column, const std::string& text) {
  size_t room = static_cast<size_t>(79 - column);
  return text.size() > room ? text.substr(0, room) : text;
}

// One panel line: the label dim, the value bright right behind it.
void PanelLine(Context& ctx, int column, int row, const char* label, const std::string& value) {
  ctx.console.SetIntensity(false);
  WriteAt(ctx, column, row, label);
  ctx.console.SetIntensity(true);
  ctx.console.Write(value);
}

std::string DeviceSizeText(const ProgramState& s) {
  int64_t bytes = s.deviceBytes;
  std::string kbytes = std::to_string(bytes / 1024);
  if (kbytes.size() < 3) kbytes.insert(0, 3 - kbytes.size(), ' ');
  return std::to_string(bytes * 8 / 1024) + " Kbits / " + kbytes + " Kbytes";
}

std::string PulseWidthText(const CurrentDeviceParameters& d) {
  return d.pulseWidth == 0 ? "0.1ms" : std::to_string(d.pulseWidth) + " ms ";
}

std::string FinalPulseText(const CurrentDeviceParameters& d) {
  return d.finalPulseFactor == 0 ? "None" : std::to_string(d.finalPulseFactor) + " * retry";
}

std::string AlgorithmText(const ProgramState& s) {
  const uint8_t byte = s.CurrentDevice.algorithm;
  switch (AlgorithmOf(byte)) {
    case Algorithm::QuickPulse:
    case Algorithm::Quick512K:
    case Algorithm::MultipleVerify: return s.algorithmNames[byte];
    case Algorithm::Unknown: return std::string();
  }
  return std::string();
}

void DeviceLines(Context& ctx) {
  const ProgramState& s = ctx.state;
  const CurrentDeviceParameters& d = s.CurrentDevice;
  int slot = (s.deviceIndex >= 0 && s.deviceIndex < kTypeLibrarySlots) ? s.deviceIndex : 0;
  PanelLine(ctx, 30, 4, "Device Type : ", Description(s.TypeLibrary[slot]));
  PanelLine(ctx, 30, 5, "Device Size : ", DeviceSizeText(s));
  PanelLine(ctx, 30, 6, "Vcc Voltage : ", std::to_string(d.vccVolts) + "V  ");
  PanelLine(ctx, 30, 7, "Pulse Width : ", PulseWidthText(d));
  PanelLine(ctx, 30, 8, "Pulse Retry : ", std::to_string(d.pulseRetries) + " times");
  PanelLine(ctx, 30, 9, "Final Pulse : ", FinalPulseText(d));
  PanelLine(ctx, 30, 10, "Algorithm   : ", AlgorithmText(s));
  // Shown as the directory listing shows names; dataFileName itself keeps its bytes.
  std::string name = s.dataFileName.empty() ? "No file selected" : ScreenName(s.dataFileName);
  PanelLine(ctx, 30, 11, "Filename    : ", FitFrom(44, name));
  PanelLine(ctx, 30, 12, "Free space  : ", std::to_string(ctx.files.FreeBytes()) + " bytes");
}

void AddressLines(Context& ctx) {
  const ProgramState& s = ctx.state;
  PanelLine(ctx, 30, 14, "Manufacturer ID : ", HexString(s.CurrentDevice.manufacturerId, 2));
  PanelLine(ctx, 55, 14, "Device ID : ", HexString(s.CurrentDevice.deviceId, 2));
  PanelLine(ctx, 30, 15, "Address Range   : ",
            "000000\x1a" + HexString(s.deviceBytes - 1, 6));
  PanelLine(ctx, 30, 16, "Current Address : ", "000000");
  PanelLine(ctx, 30, 17, "Last    Address : ", HexString(s.lastAddress, 6));
  PanelLine(ctx, 30, 18, "Start   Address : ", HexString(s.startAddress, 6) + "   ");
  PanelLine(ctx, 30, 19, "End     Address : ", HexString(s.endAddress, 6) + "   ");
  PanelLine(ctx, 30, 20, "CRC-16 Checksum : ", HexString(s.crc16, 4) + "   ");
}

}  // namespace

void ShowStatusPanel(Context& ctx) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  DeviceLines(ctx);
  AddressLines(ctx);

  ctx.console.SetForeground(scheme[ColorRole::Frame]);
  // At most 60 characters, so the row never wraps onto the next one.
  WriteAt(ctx, 5, PanelField::kMessageLineRow,
          "Last Message : " + ctx.state.lastMessage.substr(0, 60));
  ctx.console.SetForeground(scheme[ColorRole::Normal]);
  ctx.console.ClearToEndOfRow();

  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
  // A four-digit base ends where a three-digit one does, so the menu's columns stay.
  const std::string base = PortBaseText(ctx.state.portBase);
  WriteAt(ctx, 24 - static_cast<int>(base.size()), 19, base);
  WriteAt(ctx, 21, 17, ctx.state.idCheck ? "ON " : "OFF");
}
