// The programs from their entry points, without a terminal: which type library
// velkor-batch reads (the current directory's, VELKOR_TYPEFILE's, none), a bad
// VELKOR_TYPEFILE refused by both programs before the terminal or the port is
// touched, velkor's --help and --version, and the hint of a port that is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::TypeRecord;

const std::string kHereTypes = TypeRecord("27C64 here", 13, 0);
const std::string kNamedTypes = TypeRecord("27C64 named", 13, 0) + TypeRecord("27C512", 16, 0);

// Whether the standard library of the prefix the programs were built for is installed:
// then a directory without a library still finds one.
bool InstalledLibraryPresent() {
  struct stat info {};
  return stat(VELKOR_INSTALLED_TYPE_FILE, &info) == 0;
}

struct StartCase {
  const char* name;
  const char* program;                   // VELKOR_BINARY or VELKOR_BATCH_BINARY
  std::vector<std::string> args;
  bool libraryHere;                      // TYPEFILE.VLK (as typefile.vlk) in the directory
  const char* setting;                   // VELKOR_TYPEFILE relative to the directory, or null
  std::vector<std::string> environment;  // besides HOME, PATH and VELKOR_PORT=sim
  bool needsNoInstalledLibrary;
  int exitCode;
  std::string outStart;                  // the start of standard output ("" for empty)
  std::string errPart;                   // a part of standard error ("" for empty); @DIR@
                                         // stands for the directory
};

class LibraryStartupE2e : public testing::TestWithParam<StartCase> {};

TEST_P(LibraryStartupE2e, ExitsAsExpected) {
  const StartCase& c = GetParam();
  if (c.needsNoInstalledLibrary && InstalledLibraryPresent()) {
    GTEST_SKIP() << VELKOR_INSTALLED_TYPE_FILE << " is installed on this machine";
  }
  TempDirectory dir;
  dir.MakeDirectory("lib");
  dir.WriteFile("lib/NAMED.VLK", kNamedTypes);
  if (c.libraryHere) dir.WriteFile("typefile.vlk", kHereTypes);
  // The case's own settings come first: the first of two of a name is the one read.
  std::vector<std::string> environment = c.environment;
  environment.insert(environment.end(), {"HOME=" + dir.Path(), "PATH=/usr/bin:/bin",
                                         "VELKOR_PORT=sim", "VELKOR_SIM_SIZE=8K"});
  if (c.setting != nullptr) environment.push_back("VELKOR_TYPEFILE=" + dir.PathOf(c.setting));

  BatchRunResult result = RunBatchProgram(c.args, environment, dir.Path(), c.program);

  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart);
  if (c.outStart.empty()) {
    EXPECT_EQ(result.out, "");
  }
  std::string errPart = c.errPart;
  if (size_t at = errPart.find("@DIR@"); at != std::string::npos) {
    errPart.replace(at, 5, dir.Path());
  }
  if (errPart.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(errPart), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LibraryStartupE2e,
    testing::Values(
        StartCase{"BatchReadsTheLibraryHere", VELKOR_BATCH_BINARY, {"types"}, true, nullptr,
                  {}, false, 0, "1\t27C64 here\t8\t0.1\t10\n", ""},
        StartCase{"BatchReadsTheNamedLibrary", VELKOR_BATCH_BINARY, {"types"}, true,
                  "lib/NAMED.VLK", {}, false, 0,
                  "1\t27C64 named\t8\t0.1\t10\n2\t27C512\t64\t0.1\t10\n", ""},
        // Digits beyond the named library's two types are a name, which matches none.
        StartCase{"BatchFindsNoTypeInTheNamedLibrary", VELKOR_BATCH_BINARY,
                  {"--type", "3", "blank"}, false, "lib/NAMED.VLK", {}, false, 2, "",
                  "velkor-batch: no type 3 (the library holds 2); no type matches \"3\" "
                  "(velkor-batch types lists them)\n"},
        StartCase{"BatchRefusesAMissingNamedLibrary", VELKOR_BATCH_BINARY, {"types"}, true,
                  "lib/NONE.VLK", {"VELKOR_PORT=nonsense"}, false, 2, "",
                  "velkor-batch: VELKOR_TYPEFILE: @DIR@/lib/NONE.VLK: no such file\n"},
        StartCase{"BatchRefusesADirectoryAsLibrary", VELKOR_BATCH_BINARY, {"types"}, false,
                  "lib", {}, false, 2, "",
                  "velkor-batch: VELKOR_TYPEFILE: @DIR@/lib: not a regular file\n"},
        StartCase{"BatchListsNoTypesFromNowhere", VELKOR_BATCH_BINARY, {"types"}, false,
                  nullptr, {}, true, 2, "",
                  "velkor-batch: no type library: looked for @DIR@/TYPEFILE.VLK and "},
        StartCase{"BatchSelectsNoTypeFromNowhere", VELKOR_BATCH_BINARY,
                  {"--type", "1", "blank"}, false, nullptr, {}, true, 2, "",
                  "velkor-batch: no type library: looked for "},
        // A device command without --type takes CONFIG.VLK's, which needs a library too.
        StartCase{"BatchSelectsTheSettingsTypeFromNowhere", VELKOR_BATCH_BINARY, {"blank"},
                  false, nullptr, {}, true, 2, "",
                  "velkor-batch: no type library: looked for "},
        StartCase{"BatchSaysWhereALibraryComesFrom", VELKOR_BATCH_BINARY,
                  {"--type", "1", "blank"}, false, nullptr, {}, true, 2, "",
                  "\nvelkor-batch: (copy a TYPEFILE.VLK here, or name one: "
                  "VELKOR_TYPEFILE=FILE)\n"},
        StartCase{"BatchHintsAtTheSimulator", VELKOR_BATCH_BINARY, {"--type", "1", "blank"},
                  true, nullptr, {"VELKOR_PORT=parport"}, false, 2, "",
                  "\nvelkor-batch: (VELKOR_PORT=sim runs the simulated programmer)\n"},
        StartCase{"VelkorRefusesAMissingNamedLibrary", VELKOR_BINARY, {}, true, "lib/NONE.VLK",
                  {"VELKOR_PORT=nonsense", "TERM=dumb"}, false, 2, "",
                  "velkor: VELKOR_TYPEFILE: @DIR@/lib/NONE.VLK: no such file\n"},
        StartCase{"VelkorHelpTouchesNeitherTerminalNorPort", VELKOR_BINARY, {"--help", "x"},
                  false, nullptr, {"VELKOR_PORT=nonsense", "TERM=dumb"}, false, 0,
                  "usage: velkor [M]\n", ""},
        StartCase{"VelkorVersion", VELKOR_BINARY, {"--version"}, false, "lib/NONE.VLK",
                  {"VELKOR_PORT=nonsense"}, false, 0, "velkor 2.00\n", ""},
        StartCase{"VelkorIgnoresOtherParameters", VELKOR_BINARY, {"-x", "--help"}, false,
                  nullptr, {"TERM=dumb"}, false, 2, "", "velkor: "}),
    [](const testing::TestParamInfo<StartCase>& param) { return param.param.name; });

}  // namespace
