// velkor started on a pty in a directory without a type library: built as the package
// builds it, it offers the installed standard types and S saves an edited library
// beside the user, leaving the installed one as it was; built without that setting, it
// starts with an empty library.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

constexpr int kDeviceTypeRow = 4;
constexpr std::string_view kEsc = "\x1b";
constexpr size_t kSizeCodeOffset = 39;

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts program in the scenario's directory and waits for the main menu.
bool StartProgram(Scenario& run, const char* program) {
  run.pty = std::make_unique<PtyHarness>();
  if (!run.pty->Start(program, {}, run.Environment(), run.dir.Path())) return false;
  return run.pty->WaitUntil(
      [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStartMs);
}

TEST(InstalledLibraryE2e, ThePackagedBuildOffersTheStandardTypesAndSavesBesideTheUser) {
  const std::string installed = ReadWhole(VELKOR_TEST_INSTALLED_TYPE_FILE);
  ASSERT_EQ(installed, ReadWhole(VELKOR_TYPE_FILE));
  Scenario run;
  ASSERT_TRUE(StartProgram(run, VELKOR_INSTALLED_BUILD_BINARY)) << run.Screen();

  run.Type("t");
  ASSERT_TRUE(run.WaitForText("27C64 8Kx8 CMOS 0.1ms pulse")) << run.Screen();
  run.Type(std::string(kRight) + "+");  // the first type's size: 64K to 128K
  ASSERT_TRUE(run.pty->WaitUntil([&] { return run.pty->Text(40, 3, 4) == "128K"; }, kStepMs))
      << run.Screen();
  run.Type("s");
  ASSERT_TRUE(run.WaitForText("Type File saved OK")) << run.Screen();
  ASSERT_TRUE(run.Press(kEnter, "New device type selected")) << run.Screen();
  EXPECT_EQ(run.Panel(kDeviceTypeRow), "27C64 8Kx8 CMOS 0.1ms pulse");
  ASSERT_TRUE(run.Quit()) << run.Screen();

  std::string expected = installed;
  expected[kSizeCodeOffset] = 14;
  EXPECT_TRUE(run.dir.ReadFile("TYPEFILE.VLK") == expected) << "the saved library differs";
  EXPECT_TRUE(ReadWhole(VELKOR_TEST_INSTALLED_TYPE_FILE) == installed)
      << "the installed library changed";
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "TYPEFILE.VLK", "chip.bin"}));
}

TEST(InstalledLibraryE2e, ThePlainBuildStartsWithAnEmptyLibrary) {
  Scenario run;
  ASSERT_TRUE(StartProgram(run, VELKOR_BINARY)) << run.Screen();
  run.Type("t");
  ASSERT_TRUE(run.WaitForText("Device Description")) << run.Screen();
  EXPECT_EQ(run.pty->ScreenText().find("27C64"), std::string::npos) << run.Screen();
  run.Type(kEsc);
  ASSERT_TRUE(run.pty->WaitUntil(
      [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStepMs))
      << run.Screen();
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "chip.bin"}));
}

}  // namespace
