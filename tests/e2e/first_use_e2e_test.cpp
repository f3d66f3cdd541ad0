// The README's first session, key by key, both ways it is written: with the package
// (velkor as the package builds it, reading the installed standard library) and from a
// clone through scripts/run (the standard types copied into the directory, the chip kept
// in the file scripts/run names). The settings are the ones the README's command lines
// give, and scripts/run's own for the clone; each way starts in an empty directory
// holding only the copied sample image. T selects the 27C64, F names SAMPLE.BIN, L loads
// it, A blank checks, programs and compares, D shows the image, Q quits. Each step is
// checked on the screen as the README describes it, on a strict simulator.
//
// VELKOR_PACKAGE_ROOT=DIR runs the package way on the programs of an installed (DIR /)
// or unpacked package instead of the build tree's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/journey_support.h"

namespace {

using namespace journey;

constexpr int kDeviceTypeRow = 4;
constexpr int kFilenameRow = 11;
constexpr int kLastAddressRow = 17;
constexpr int kChecksumRow = 20;
constexpr std::string_view kEsc = "\x1b";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAME=VALUE words that lead the first-session command line of the README ending in
// `command`; nothing when it has no such line.
std::optional<std::vector<std::string>> ReadmeSessionSettings(const std::string& command) {
  const std::string readme = ReadWhole(std::string(VELKOR_SOURCE_DIR) + "/README.md");
  const size_t start = readme.find("\n## A first session");
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  for (std::string line; std::getline(section, line);) {
    if (line.rfind("    ", 0) != 0 || !line.ends_with(command)) continue;
    std::istringstream words(line);
    std::vector<std::string> settings;
    for (std::string word; words >> word && word.find('=') != std::string::npos;) {
      settings.push_back(word);
    }
    return settings;
  }
  return std::nullopt;
}

// The settings scripts/run exports when they are unset: `export NAME="${NAME:-VALUE}"`.
std::vector<std::string> RunScriptDefaults() {
  std::istringstream script(ReadWhole(std::string(VELKOR_SOURCE_DIR) + "/scripts/run"));
  const std::regex exported(R"re(^export (VELKOR_\w+)="\$\{\1:-([^}]*)\}"$)re");
  std::vector<std::string> settings;
  for (std::string line; std::getline(script, line);) {
    std::smatch match;
    if (std::regex_match(line, match, exported)) settings.push_back(match[1].str() + "=" +
                                                                    match[2].str());
  }
  return settings;
}

// Adds each default whose name the settings do not give yet.
void AddUnset(std::vector<std::string>& settings, const std::vector<std::string>& defaults) {
  for (const std::string& setting : defaults) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    bool given = false;
    for (const std::string& own : settings) given = given || own.rfind(name, 0) == 0;
    if (!given) settings.push_back(setting);
  }
}

struct Way {
  const char* name;
  const char* readmeCommand;  // the end of the README's command line for this way
};

class FirstUseE2e : public testing::TestWithParam<Way> {};

TEST_P(FirstUseE2e, SelectLoadAutoProgramDisplayAndQuit) {
  const bool clone = std::string(GetParam().name) == "ScriptsRun";
  const char* packageRoot = std::getenv("VELKOR_PACKAGE_ROOT");
  const std::string root = packageRoot ? packageRoot : "";
  const std::string sample = ReadWhole(
      clone || root.empty() ? VELKOR_SAMPLE_IMAGE : root + "/usr/share/velkor/SAMPLE.BIN");
  ASSERT_EQ(sample.size(), 8192u);

  Scenario run;
  const std::optional<std::vector<std::string>> readme =
      ReadmeSessionSettings(GetParam().readmeCommand);
  ASSERT_TRUE(readme) << "the README's first session has no line ending in "
                      << GetParam().readmeCommand;
  run.settings = *readme;
  std::string program = VELKOR_INSTALLED_BUILD_BINARY;
  std::set<std::string> left = {"CONFIG.VLK", "SAMPLE.BIN"};
  std::string chipFile;
  if (clone) {
    AddUnset(run.settings, RunScriptDefaults());
    program = VELKOR_BINARY;
    run.dir.WriteFile("TYPEFILE.VLK", ReadWhole(VELKOR_TYPE_FILE));  // as scripts/run copies it
    left.insert("TYPEFILE.VLK");
  } else if (!root.empty()) {
    program = root + "/usr/bin/velkor";
    // An unpacked package's program would read the library at its compiled-in path.
    if (root != "/") run.settings.push_back("VELKOR_TYPEFILE=" + root +
                                            "/usr/share/velkor/TYPEFILE.VLK");
  }
  for (const std::string& setting : run.settings) {
    if (setting.rfind("VELKOR_SIM_CHIP=", 0) == 0) chipFile = setting.substr(16);
  }
  if (chipFile.empty()) {
    run.settings.push_back("VELKOR_SIM_CHIP=");  // the chip lasts as long as the program
  } else {
    left.insert(chipFile);
  }
  // The 27C64 programs at 6 V: a simulated chip that takes only 6 V catches a wrong supply.
  // No chip size but the README's: the chip takes the type's.
  AddUnset(run.settings, {"VELKOR_SIM_VCC=6", "VELKOR_SIM_SIZE="});
  run.dir.WriteFile("SAMPLE.BIN", sample);
  run.pty = std::make_unique<PtyHarness>();
  ASSERT_TRUE(run.pty->Start(program, {}, run.Environment(), run.dir.Path()));
  ASSERT_TRUE(run.pty->WaitUntil(
      [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStartMs))
      << run.Screen();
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
  if (!chipFile.empty()) {
    EXPECT_TRUE(run.dir.ReadFile(chipFile) == sample) << "the chip differs from the sample";
  }

  // D: the image in hexadecimal and as characters; Esc goes back to the menu.
  run.Type("d");
  ASSERT_TRUE(run.WaitForText("Velkor sample im")) << run.Screen();
  EXPECT_NE(run.pty->ScreenText().find("56 65 6c 6b 6f 72"), std::string::npos)  // "Velkor"
      << run.Screen();
  run.Type(kEsc);
  ASSERT_TRUE(run.pty->WaitUntil(
      [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStepMs))
      << run.Screen();

  // Q: the settings written beside the image; no finding of the strict simulator.
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "888\r\n1\r\nSAMPLE.BIN\r\n0\r\n");
  EXPECT_EQ(run.dir.Names(), left);
}

INSTANTIATE_TEST_SUITE_P(Ways, FirstUseE2e,
                         testing::Values(Way{"Package", " velkor"},
                                         Way{"ScriptsRun", "/scripts/run"}),
                         [](const testing::TestParamInfo<Way>& way) { return way.param.name; });

}  // namespace
