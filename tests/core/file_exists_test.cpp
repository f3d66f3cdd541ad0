// FileExists: ordinary files only, found whatever their case, in a temporary directory
// through the real POSIX file system.
#include "core/file_exists.h"

#include <gtest/gtest.h>

#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"

namespace {

TEST(FileExists, OrdinaryFilesOnlyWhateverTheirCase) {
  TempDirectory dir;
  dir.WriteFile("typefile.vlk", "x");
  dir.WriteFile("ReadOnly.Bin", "x");
  chmod(dir.PathOf("ReadOnly.Bin").c_str(), 0444);
  dir.WriteFile(".hidden", "x");
  dir.MakeDirectory("Roms");
  dir.WriteFile("Roms/Image.Bin", "x");
  TestPlatform t(std::make_unique<PosixFileSystem>(dir.Path()));
  struct Case {
    std::string name;
    bool exists;
  };
  const Case cases[] = {
      {"TYPEFILE.VLK", true},
      {"READONLY.BIN", true},
      {".HIDDEN", true},
      {"ROMS", false},                            // a subdirectory
      {"ROMS\\IMAGE.BIN", true},
      {dir.PathOf("ROMS\\IMAGE.BIN"), true},      // its own directory, absolute
      {"", false},
      {"CONFIG.VLK", false},
      {"/dev/null", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(t.ctx, c.name), c.exists) << c.name;
}

}  // namespace
