// The status panel drawn over a screen of dots, so every cell it writes (and every cell
// it leaves alone) shows in the golden rows.
#include "screen/status_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "devicetypes/fixtures.h"
#include "devicetypes/type_library.h"
#include "platform/screen_name.h"
#include "testing/test_platform.h"
#include "screen/screen_primitives.h"

namespace {

// One panel to draw: the program state that Prepare sets up and the screen ShowStatusPanel must
// make of it. The device goes through the type library and the selection, as the panel draws from
// both, while the other values are put straight into the state. In the golden rows a dot is a cell
// the panel must not touch and a blank is one it must write, so stray or absent padding shows up
// as a difference.
struct PanelCase {
  const char* name;
  std::optional<TypeFields> device;  // none: nothing selected
  const char* dataFileName;
  int32_t lastAddress;
  uint16_t crc16;
  const char* lastMessage;
  uint16_t portBase;
  bool idCheck;
  std::array<const char*, 20> rows;  // rows 3..22
};

// Start-up state, the given device selected, and every cell of rows 1..24 a dim dot.
void Prepare(TestPlatform& t, const PanelCase& c) {
  // The order matters: the library is loaded before its first entry is replaced, and the entry
  // must be in place before it is selected. The dots go on last, so that nothing done during the
  // setup can show through as if the panel had drawn it.
  t.StartUpState();
  LoadTypeLibrary(t.ctx);
  if (c.device) {
    // Entries are numbered from 1 here, so a count of 1 makes this entry the only one in the
    // library and 1 the number to select. With no device, nothing is selected and the panel has to
    // show its text for that state.
    t.state.TypeLibrary[1] = MakeType(*c.device);
    t.state.typeCount = 1;
    SelectDeviceType(t.ctx, 1);
  }
  // These are set after the selection so that the case's values are the ones drawn, whatever
  // selecting a device stored in the same fields.
  t.state.dataFileName = c.dataFileName;
  t.state.lastAddress = c.lastAddress;
  t.state.crc16 = c.crc16;
  t.state.lastMessage = c.lastMessage;
  t.state.portBase = c.portBase;
  t.state.idCheck = c.idCheck;
  // Light grey on black gives attribute 0x07, which differs from the panel's own 0x17, 0x1F and
  // 0x1E, so an untouched cell can be told by its color as well as by its dot.
  SetColors(t.ctx, 7, 0);
  for (int row = 1; row <= 24; ++row) WriteAt(t.ctx, 1, row, std::string(80, '.'));
}

// The second device field is the number of address bits, from which the sizes and the end address
// follow. With 13 bits there are 8192 bytes, shown as 8 Kbytes, 64 Kbits and a last address of
// 001fff; with 19 bits it is 512 Kbytes, 4096 Kbits and 07ffff. The arrow takes one screen cell
// although it is several bytes in the source, so each row still stands for 80 columns. ON is
// padded to three cells, the width of OFF.
const PanelCase kCases[] = {
    {"no device", std::nullopt, "", 0, 0x1EF0, "", 0x378, false, {
      "................................................................................",
      ".............................Device Type : No device type selected..............",
      ".............................Device Size : 0 Kbits /   0 Kbytes.................",
      ".............................Vcc Voltage : 0V  .................................",
      ".............................Pulse Width : 0.1ms................................",
      ".............................Pulse Retry : 0 times..............................",
      ".............................Final Pulse : None.................................",
      ".............................Algorithm   : Quick Pulse..........................",
      ".............................Filename    : No file selected.....................",
      ".............................Free space  : 1000000 bytes........................",
      "................................................................................",
      ".............................Manufacturer ID : 00.....Device ID : 00............",
      ".............................Address Range   : 000000→000000....................",
      ".............................Current Address : 000000...........................",
      "....................OFF......Last    Address : 000000...........................",
      ".............................Start   Address : 000000   ........................",
      "....................378......End     Address : 000000   ........................",
      ".............................CRC-16 Checksum : 1ef0   ..........................",
      "................................................................................",
      "....Last Message :                                                              ",
    }},
    {"64K device",
     TypeFields{"27C64 Intel", 13, 1, 6, 25, 3, 1, 0x89, 0x07},
     "DATA.BIN", 0x1234, 0x1EF0, "New device type selected", 0x3BC, true, {
      "................................................................................",
      ".............................Device Type : 27C64 Intel..........................",
      ".............................Device Size : 64 Kbits /   8 Kbytes................",
      ".............................Vcc Voltage : 6V  .................................",
      ".............................Pulse Width : 1 ms ................................",
      ".............................Pulse Retry : 25 times.............................",
      ".............................Final Pulse : 3 * retry............................",
      ".............................Algorithm   : 512K Quick Pulse.....................",
      ".............................Filename    : DATA.BIN.............................",
      ".............................Free space  : 1000000 bytes........................",
      "................................................................................",
      ".............................Manufacturer ID : 89.....Device ID : 07............",
      ".............................Address Range   : 000000→001fff....................",
      ".............................Current Address : 000000...........................",
      "....................ON ......Last    Address : 001234...........................",
      ".............................Start   Address : 000000   ........................",
      "....................3bc......End     Address : 001fff   ........................",
      ".............................CRC-16 Checksum : 1ef0   ..........................",
      "................................................................................",
      "....Last Message : New device type selected                                     ",
    }},
    {"4M device",
     TypeFields{"27C040 AMD", 19, 10, 5, 99, 0, 2, 0x01, 0x9B},
     "DATA.BIN", 0x7FFFF, 0xBEEF, "Device programmed OK", 0x278, false, {
      "................................................................................",
      ".............................Device Type : 27C040 AMD...........................",
      ".............................Device Size : 4096 Kbits / 512 Kbytes..............",
      ".............................Vcc Voltage : 5V  .................................",
      ".............................Pulse Width : 10 ms ...............................",
      ".............................Pulse Retry : 99 times.............................",
      ".............................Final Pulse : None.................................",
      ".............................Algorithm   : Multiple Verify Quick Pulse..........",
      ".............................Filename    : DATA.BIN.............................",
      ".............................Free space  : 1000000 bytes........................",
      "................................................................................",
      ".............................Manufacturer ID : 01.....Device ID : 9b............",
      ".............................Address Range   : 000000→07ffff....................",
      ".............................Current Address : 000000...........................",
      "....................OFF......Last    Address : 07ffff...........................",
      ".............................Start   Address : 000000   ........................",
      "....................278......End     Address : 07ffff   ........................",
      ".............................CRC-16 Checksum : beef   ..........................",
      "................................................................................",
      "....Last Message : Device programmed OK                                         ",
    }},
};

// Characters only are compared here; the colors have a test of their own below. Each case gets a
// new platform, so nothing drawn for one device can hide a cell left unwritten for the next.
TEST(ShowStatusPanel, DrawsTheWholePanelAndLeavesEveryOtherCell) {
  for (const PanelCase& c : kCases) {
    TestPlatform t;
    Prepare(t, c);
    ShowStatusPanel(t.ctx);
    for (int row = 3; row <= 22; ++row) {
      // The first golden string belongs to screen row 3, hence the offset.
      EXPECT_EQ(ScreenRow(t.console, row), c.rows[row - 3]) << c.name << ", row " << row;
    }
  }
}

TEST(ShowStatusPanel, LabelsDimValuesBrightMessageLineInItsOwnColor) {
  TestPlatform t;
  Prepare(t, kCases[1]);
  ShowStatusPanel(t.ctx);
  struct Expected {
    int column, row;
    uint8_t attribute;
  };
  // The background is blue throughout, so 0x17 is a dim label, 0x1F a bright value and 0x1E the
  // yellow message line. The columns follow from the text: "Device Type : " fills 30 to 43, so its
  // value starts at 44. "Last Message : " fills 5 to 19 and the 24 characters of this case's
  // message 20 to 43, so the cleared part begins at 44. A change to a label or to that message
  // moves these positions.
  const Expected cells[] = {
      {30, 4, 0x17}, {44, 4, 0x1F}, {43, 12, 0x17}, {44, 12, 0x1F},  // rows 4..12
      {30, 14, 0x17}, {48, 14, 0x1F}, {55, 14, 0x17}, {67, 14, 0x1F}, {48, 20, 0x1F},
      {5, 22, 0x1E}, {20, 22, 0x1E}, {43, 22, 0x1E},  // "Last Message : " and the message
      {44, 22, 0x1F}, {80, 22, 0x1F},                 // the cleared rest of the row
      {21, 17, 0x1F}, {21, 19, 0x1F},                 // ID check and port in the menu box
      {29, 4, 0x07},                                  // left alone
  };
  for (const Expected& e : cells) {
    EXPECT_EQ(t.console.At(e.column, e.row).attribute, e.attribute)
        << "column " << e.column << ", row " << e.row;
  }
  // The panel must leave the normal colors in force, whatever it drew last.
  EXPECT_EQ(t.console.Attribute(), 0x1F);
}

// The library entry is changed after the selection and not selected again, which separates the two
// sources. The new description shows at once because it is read from the library when the panel is
// drawn, while the voltage stays at the 6 V copied when the device was selected, not the 5 V now
// in the entry.
TEST(ShowStatusPanel, DescriptionComesFromTheLibraryParametersFromTheSelection) {
  TestPlatform t;
  Prepare(t, kCases[1]);
  SetDescription(t.state.TypeLibrary[1], "Renamed");
  t.state.TypeLibrary[1].vccVolts = 5;
  ShowStatusPanel(t.ctx);
  // The eighth cell is still a dot, which shows that nothing is written after the seven letters of
  // the name.
  EXPECT_EQ(ScreenText(t.console, 44, 4, 8), "Renamed.");
  EXPECT_EQ(ScreenText(t.console, 44, 6, 4), "6V  ");
}

// A UTF-8 name shows as the directory listing shows it; the name itself is kept as is.
TEST(ShowStatusPanel, AUtf8FileNameShowsAsTheListingShowsIt) {
  struct Case {
    const char* name;
    const char* shown;  // as the screen shows it, in UTF-8
  };
  const Case cases[] = {
      {"caf\xc3\xa9.bin", "caf\xc3\xa9.bin."},        // é exists in code page 437
      {"\xe2\x82\xac.bin", "?.bin."},                  // the euro sign does not
      {"bad\xff.bin", "bad?.bin."},                     // not UTF-8
  };
  for (const Case& c : cases) {
    TestPlatform t;
    Prepare(t, kCases[1]);
    t.state.dataFileName = c.name;
    ShowStatusPanel(t.ctx);
    // The length is counted in screen cells, not in bytes of the name: the euro name has 7 bytes
    // but shows as the 5 cells of ?.bin. One more cell is read so that the dot after the name
    // proves that the panel wrote no further.
    const int length = static_cast<int>(ScreenName(c.name).size()) + 1;
    EXPECT_EQ(ScreenText(t.console, 44, 11, length), c.shown) << c.name;
    // The conversion is for display only; the state must keep the original bytes, even those that
    // are not UTF-8.
    EXPECT_EQ(t.state.dataFileName, c.name);
  }
}

}  // namespace
