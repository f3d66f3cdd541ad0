// The README's first session, key by key, on a simulated 8 KiB chip in an empty
// directory holding only the copied sample image: T selects the 27C64 (the standard
// library, as an installed velkor finds it), F names SAMPLE.BIN, L loads it, A blank
// checks, programs and compares, D shows the image, Q quits. Each step is checked on
// the screen as the README describes it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

constexpr int kDeviceTypeRow = 4;
constexpr int kFilenameRow = 11;
constexpr int kLastAddressRow = 17;
constexpr int kChecksumRow = 20;
constexpr std::string_view kEsc = "\x1b";

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FirstUseE2e, SelectLoadAutoProgramDisplayAndQuit) {
  const std::string sample = ReadWhole(VELKOR_SAMPLE_IMAGE);
  ASSERT_EQ(sample.size(), 8192u);
  Scenario run;
  // The standard library, where an installed velkor reads it when the directory has none;
  // its 27C64 programs at 6 V.
  run.settings = {"VELKOR_SIM_SIZE=8K", "VELKOR_SIM_VCC=6",
                  std::string("VELKOR_TYPEFILE=") + VELKOR_TYPE_FILE};
  run.dir.WriteFile("SAMPLE.BIN", sample);
  ASSERT_TRUE(run.Start()) << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "No device type selected.");

  // T: the library, the cursor on its first type; Enter selects it.
  run.Type("t");
  ASSERT_TRUE(run.WaitForText("27C64 8Kx8 CMOS 0.1ms pulse")) << run.Screen();
  EXPECT_NE(run.pty->ScreenText().find("27C040 512Kx8 CMOS 0.1ms pulse"), std::string::npos)
      << run.Screen();
  ASSERT_TRUE(run.Press(kEnter, "New device type selected")) << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C64 8Kx8 CMOS 0.1ms pulse");

  // F: the data file's name, then L: loading it, after a Y.
  run.Type("f");
  ASSERT_TRUE(run.Press("sample.bin\r", "Filename changed.")) << run.Screen();
  EXPECT_EQ(run.Panel(kFilenameRow), "SAMPLE.BIN");
  ASSERT_TRUE(run.Press("l", "Load the file using current options, (Y/N) ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "File loaded OK.")) << run.Screen();
  EXPECT_EQ(run.Panel(kChecksumRow), Hex(Xmodem(sample), 4));
  EXPECT_EQ(run.Panel(kChecksumRow), "442f");  // as the README shows it

  // A: blank check, program, compare.
  ASSERT_TRUE(run.Press("a", "Device Blank checked, Programmed and Compared OK", kChipMs))
      << run.Screen();
  EXPECT_EQ(run.Panel(kLastAddressRow), "001fff");
  EXPECT_TRUE(run.dir.ReadFile("chip.bin") == sample) << "the chip differs from the sample";

  // D: the image in hexadecimal and as characters; Esc goes back to the menu.
  run.Type("d");
  ASSERT_TRUE(run.WaitForText("Velkor sample im")) << run.Screen();
  EXPECT_NE(run.pty->ScreenText().find("56 65 6c 6b 6f 72"), std::string::npos)  // "Velkor"
      << run.Screen();
  run.Type(kEsc);
  ASSERT_TRUE(run.pty->WaitUntil(
      [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStepMs))
      << run.Screen();

  // Q: the settings written beside the image.
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\nSAMPLE.BIN\r\n0\r\n");
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "SAMPLE.BIN", "chip.bin"}));
}

}  // namespace
