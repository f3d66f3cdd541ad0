// The operator's journeys through build/velkor on a pseudo-terminal, keys only, each in
// a directory of its own with a 64 KiB simulated chip: the first start, building a type
// library and auto-programming a chip, reading a chip and saving it, the settings
// coming back after a restart, a cell that will not program, and a quit whose settings
// cannot be written. Each journey checks what the screen shows and what the files hold.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

// Panel rows.
constexpr int kDeviceTypeRow = 4;
constexpr int kDeviceSizeRow = 5;
constexpr int kPulseWidthRow = 7;
constexpr int kFilenameRow = 11;
// Panel() derives the column from the row: rows up to 12 are read from column 44, this one and
// those below it from column 48, so changing a row number can also change where the value is read.
constexpr int kAddressRangeRow = 15;
constexpr int kLastAddressRow = 17;
constexpr int kEndAddressRow = 19;
constexpr int kChecksumRow = 20;

// Stands both for an erased 64 KiB chip file and for the program's untouched buffer, whose
// checksum a later journey compares with the CRC of these bytes.
const std::string kBlankChip(kChipBytes, '\xFF');

TEST(JourneysE2e, FirstStartShowsNoDeviceAndQuitWritesTheDefaultSettings) {
  Scenario run;
  ASSERT_TRUE(run.Start()) << run.Screen();
  EXPECT_NE(run.pty->Row(3).find("Options"), std::string::npos) << run.Screen();
  EXPECT_NE(run.pty->Row(3).find("Settings"), std::string::npos) << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "No device type selected.");
  EXPECT_EQ(run.Panel(kFilenameRow), "No file selected");
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
  // zeros after \x92 would become part of the escape.
  EXPECT_EQ(run.Panel(kAddressRangeRow), "000000\xE2\x86\x92" "000000");  // → arrow
  EXPECT_EQ(run.Panel(kChecksumRow), "1ef0");
  EXPECT_EQ(run.pty->Text(21, 19, 3), "378");
  EXPECT_EQ(run.LastMessage(), "");

  ASSERT_TRUE(run.Quit()) << run.Screen();
  // The port is shown in hex but stored in decimal, 0x378 = 888. The second line is the selected
  // type counted from 1, with 0 for none, and the empty third line means no file name.
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n0\r\n\r\n0\r\n");
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "chip.bin"}));
  // Starting and quitting must leave every cell at 0xFF, so a stray programming pulse would show
  // here.
  EXPECT_EQ(run.dir.ReadFile("chip.bin"), kBlankChip);
}

// In the type library editor: adds a type, makes it 64 KiB with a 0.1 ms pulse, names
// it, saves the library and selects the type.
void BuildTypeLibrary(Scenario& run) {
  // Each step waits for its effect on the screen before the next keys go out. A failed ASSERT_
  // only returns from this helper, so the caller has to test HasFatalFailure() itself.
  run.Type("t");
  ASSERT_TRUE(run.WaitForText("Device Description")) << run.Screen();
  run.Type("a");
  ASSERT_TRUE(run.WaitForText("No Description")) << run.Screen();
  // Sizes are in Kbits and each plus doubles them: a new type starts at 128K, so two steps give
  // 512K, which is 64 KiB.
  run.Type(std::string(kRight) + "++");  // 128K, 256K, 512K
  ASSERT_TRUE(run.pty->WaitUntil([&] { return run.pty->Text(40, 3, 4) == "512K"; }, kStepMs))
      << run.Screen();
  run.Type(std::string(kRight) + "-");  // pulse 1 ms down to 0.1 ms
  ASSERT_TRUE(run.pty->WaitUntil([&] { return run.pty->Text(45, 3, 4) == " 0.1"; }, kStepMs))
      << run.Screen();
  // The editor opens with the old description in place, so its 14 characters are erased one by one
  // before the new name is typed.
  std::string erase;
  for (int i = 0; i < 14; ++i) erase += kBackspace;  // "No Description"
  run.Type("e" + erase + "27C512 TEST" + std::string(kEnter));
  // The description is right-aligned in 37 columns: 26 spaces and the 11 characters of the name.
  ASSERT_TRUE(run.pty->WaitUntil(
      [&] { return run.pty->Text(2, 3, 37) == std::string(26, ' ') + "27C512 TEST"; }, kStepMs))
      << run.Screen();
  run.Type("s");
  ASSERT_TRUE(run.WaitForText("Type File saved OK")) << run.Screen();
  ASSERT_TRUE(run.Press(kEnter, "New device type selected")) << run.Screen();
}

TEST(JourneysE2e, TypeLibraryFileLoadAndAutoProgramABlankChip) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  run.dir.WriteFile("data.bin", image);
  ASSERT_TRUE(run.Start()) << run.Screen();

  BuildTypeLibrary(run);
  if (HasFatalFailure()) return;
  // The whole record is compared, so the fields the editor never touched must hold TypeRecord's
  // defaults, such as 10 retries and 5 V. Size code 16 goes with 2^16 = 65536 bytes, and pulse
  // width 0 is the 0.1 ms chosen above.
  EXPECT_EQ(run.dir.ReadFile("TYPEFILE.VLK"), TypeRecord("27C512 TEST", 16, 0));
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C512 TEST");
  EXPECT_EQ(run.Panel(kDeviceSizeRow), "512 Kbits /  64 Kbytes");
  EXPECT_EQ(run.Panel(kPulseWidthRow), "0.1ms");
  EXPECT_EQ(run.Panel(kEndAddressRow), "00ffff");

  run.Type("f");
  ASSERT_TRUE(run.Press("data.bin\r", "Filename changed.")) << run.Screen();
  EXPECT_EQ(run.Panel(kFilenameRow), "DATA.BIN");
  ASSERT_TRUE(run.Press("l", "Load the file using current options, (Y/N) ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "File loaded OK.")) << run.Screen();
  // The expected value comes from the test's own CRC over the image, so it checks the loaded bytes
  // and not just the success message.
  EXPECT_EQ(run.Panel(kChecksumRow), Hex(Xmodem(image), 4));

  // Bells() is a running count for this terminal session, so only the difference belongs to the
  // auto run.
  const int bellsBefore = run.pty->Bells();
  ASSERT_TRUE(run.Press("a", "Device Blank checked, Programmed and Compared OK", kChipMs))
      << run.Screen();
  EXPECT_EQ(run.Panel(kLastAddressRow), "00ffff");
  EXPECT_EQ(run.pty->Bells() - bellsBefore, 3);  // blank check, programming, compare
  // EXPECT_TRUE on the comparison keeps a failure from printing two 64 KiB binary strings.
  EXPECT_TRUE(run.dir.ReadFile("chip.bin") == image) << "the chip differs from the data file";

  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\nDATA.BIN\r\n0\r\n");
  // The file keeps its lower-case name although the panel and CONFIG.VLK show DATA.BIN: loading
  // finds it whatever the case, and does not rename it.
  EXPECT_EQ(run.dir.Names(),
            (std::set<std::string>{"CONFIG.VLK", "TYPEFILE.VLK", "chip.bin", "data.bin"}));
}

TEST(JourneysE2e, ReadAChipIntoTheBlankBufferAndSaveItUnderANewName) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  // Written before the start, so the simulated chip already holds the image when the program opens
  // it.
  run.dir.WriteFile("chip.bin", image);
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, 0));
  // Type 1 is selected and the file name left empty, so nothing is loaded at the start and the
  // buffer stays blank until the read.
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  ASSERT_TRUE(run.Start()) << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C512");
  // Pins the checksum of the blank buffer first, so that the change after the read can only come
  // from the chip's contents.
  EXPECT_EQ(run.Panel(kChecksumRow), Hex(Xmodem(kBlankChip), 4));

  run.Type("r");
  ASSERT_TRUE(run.WaitForText("Read the device using current options, Y/N ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "Device contents read OK.", kChipMs)) << run.Screen();
  EXPECT_EQ(run.Panel(kLastAddressRow), "00ffff");
  EXPECT_EQ(run.Panel(kChecksumRow), Hex(Xmodem(image), 4));

  run.Type("f");
  ASSERT_TRUE(run.Press("copy.bin\r", "Filename changed.")) << run.Screen();
  ASSERT_TRUE(run.Press("s", "File saved OK.")) << run.Screen();
  EXPECT_TRUE(run.dir.ReadFile("COPY.BIN") == image) << "the saved file differs from the chip";
  EXPECT_TRUE(run.dir.ReadFile("chip.bin") == image) << "reading changed the chip";

  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\nCOPY.BIN\r\n0\r\n");
}

TEST(JourneysE2e, TheNextStartBringsBackPortDeviceTypeAndFile) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  run.dir.WriteFile("data.bin", image);
  // The wanted type is the second of two with different sizes, so a restart that fell back to the
  // first record would show in both the name and the size.
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C256", 15, 1) + TypeRecord("27C512", 16, 0));
  ASSERT_TRUE(run.Start()) << run.Screen();

  run.Type("t");
  ASSERT_TRUE(run.WaitForText("Device Description")) << run.Screen();
  ASSERT_TRUE(run.Press(std::string(kDown) + std::string(kEnter), "New device type selected"))
      << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C512");
  run.Type("f");
  ASSERT_TRUE(run.Press("data.bin\r", "Filename changed.")) << run.Screen();
  ASSERT_TRUE(run.Press("l", "Load the file using current options, (Y/N) ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "File loaded OK.")) << run.Screen();
  const std::string checksum = run.Panel(kChecksumRow);
  EXPECT_EQ(checksum, Hex(Xmodem(image), 4));
  run.Type("h");
  ASSERT_TRUE(run.pty->WaitUntil([&] { return run.pty->Text(21, 19, 3) == "278"; }, kStepMs))
      << run.Screen();
  ASSERT_TRUE(run.Quit()) << run.Screen();
  // 632 is 0x278, the port chosen with H, and 2 is the second record of the library.
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "632\r\n2\r\nDATA.BIN\r\n0\r\n");

  // The directory is kept but Start() makes a new PtyHarness, so the screen and the bell count
  // below belong to the second run alone.
  ASSERT_TRUE(run.Start()) << run.Screen();
  ASSERT_TRUE(run.WaitForMessage("File loaded OK.")) << run.Screen();
  EXPECT_EQ(run.pty->Text(21, 19, 3), "278");
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C512");
  EXPECT_EQ(run.Panel(kDeviceSizeRow), "512 Kbits /  64 Kbytes");
  EXPECT_EQ(run.Panel(kFilenameRow), "DATA.BIN");
  EXPECT_EQ(run.Panel(kChecksumRow), checksum);
  EXPECT_EQ(run.Screen().find("Y/N"), std::string::npos) << run.Screen();
  EXPECT_EQ(run.MessageRow(), "");
  EXPECT_EQ(run.pty->Bells(), 0);  // loaded without a question and without a beep
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "632\r\n2\r\nDATA.BIN\r\n0\r\n");
}

TEST(JourneysE2e, ACellThatWillNotProgramStopsTheRunAndShowsInTheCompare) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  // The address is hexadecimal: 123 is cell 0x123, or 291, as the panel shows later. It must be
  // set before Start(), which builds the environment.
  run.settings.push_back("VELKOR_SIM_BAD=123");
  run.dir.WriteFile("data.bin", image);
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, 0));
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\ndata.bin\r\n0\r\n");
  ASSERT_TRUE(run.Start()) << run.Screen();
  ASSERT_TRUE(run.WaitForMessage("File loaded OK.")) << run.Screen();

  ASSERT_TRUE(run.Press("p", "Program the device using current options, Y/N ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "Program byte failed. (C)ontinue, (N)onstop, or (S)top ?", kChipMs))
      << run.Screen();
  ASSERT_TRUE(run.Press("s", "Device FAILED to program correctly.")) << run.Screen();
  EXPECT_EQ(run.Panel(kLastAddressRow), "000123");
  const std::string chip = run.dir.ReadFile("chip.bin");
  // Fatal on purpose: compare() throws std::out_of_range when its start position lies beyond the
  // end of a shorter file.
  ASSERT_EQ(chip.size(), image.size());
  // Covers addresses 0 to 0x122, the 291 bytes programmed before the run stopped; the next check
  // covers the remaining 65245.
  EXPECT_TRUE(chip.compare(0, 0x123, image, 0, 0x123) == 0) << "bytes before the bad cell";
  EXPECT_TRUE(chip.compare(0x123, std::string::npos, kBlankChip, 0x123) == 0)
      << "the bad cell and everything after it stay blank";

  // The compare stops at the first difference. At 0x123 the image holds (291 * 7 + 1 + 3) % 255 =
  // 1 while the chip still reads 0xFF.
  ASSERT_TRUE(run.Press("c", "Device does NOT compare with memory.", kChipMs)) << run.Screen();
  EXPECT_EQ(run.Panel(kLastAddressRow), "000123");
  // Quit() demands status 0, so even in strict mode a cell that fails to program does not count as
  // a broken hardware rule.
  ASSERT_TRUE(run.Quit()) << run.Screen();
}

// A 32 KiB type on the 64 KiB chip reads with the wrong socket: the run goes on as the
// hardware would, and at the end the violations are listed and the status is 3.
TEST(JourneysE2e, AStrictRunThatBrokeARuleListsItAndEndsWithStatusThree) {
  Scenario run;
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C256", 15, 1));
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  ASSERT_TRUE(run.Start()) << run.Screen();
  ASSERT_TRUE(run.Press("b", "Device is BLANK", kChipMs)) << run.Screen();
  run.Type("q");
  ASSERT_TRUE(run.pty->WaitForExit(kStepMs)) << run.Screen();
  EXPECT_EQ(run.pty->ExitCode(), 3);
  const std::string screen = run.Screen();
  EXPECT_NE(screen.find("velkor: ! device read with socket lines 04 (64K read pattern 00) at 00"),
            std::string::npos)
      << screen;
  // The report says first that the chip and the type differ, and how to mend it; it
  // lists ten findings and counts the rest.
  // (The terminal wraps the long line at 80 columns.)
  const size_t first = screen.find("velkor: the simulated chip is 64 KiB (chip.bin) and the "
                                   "27C256 takes 32 KiB: its");
  EXPECT_EQ(first, screen.find("velkor: ")) << screen;
  EXPECT_NE(screen.find("velkor: (remove chip.bin, or give VELKOR_SIM_CHIP another file)"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("velkor: ! ... and 32758 more"), std::string::npos) << screen;
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\n\r\n0\r\n");  // clean-up as usual
}

TEST(JourneysE2e, QuitTellsTheOperatorWhenTheSettingsCannotBeWritten) {
  Scenario run;
  // A directory where CONFIG.VLK should go: the new file cannot replace it.
  run.dir.MakeDirectory("CONFIG.VLK");
  ASSERT_TRUE(run.Start()) << run.Screen();
  // Quit() also checks for status 0: failing to write the settings is reported to the operator but
  // does not change the exit status.
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_NE(run.Screen().find("velkor: the settings could not be written to CONFIG.VLK"),
            std::string::npos)
      << run.Screen();
  // The exact set of names shows that no partly written settings file is left behind, and the next
  // check that none landed inside the directory.
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "chip.bin"}));
  EXPECT_TRUE(run.dir.Names("CONFIG.VLK").empty());
}

}  // namespace
