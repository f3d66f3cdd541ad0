// Whether two settings name one file: by device and inode when both are there, by the
// resolved path when neither is, never when only one is.
#include "linux/distinct_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/temp_directory.h"

namespace {

TEST(DistinctFiles, SameFileByInodeOrByPath) {
  TempDirectory dir;
  dir.WriteFile("chip.bin", "x");
  dir.WriteFile("other.bin", "x");
  dir.MakeDirectory("sub");
  ASSERT_EQ(symlink("chip.bin", dir.PathOf("link.bin").c_str()), 0);
  ASSERT_EQ(link(dir.PathOf("chip.bin").c_str(), dir.PathOf("hard.bin").c_str()), 0);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"chip.bin", "chip.bin", true},
      {"chip.bin", "link.bin", true},
      {"chip.bin", "hard.bin", true},
      {"chip.bin", "sub/../chip.bin", true},
      {"chip.bin", "other.bin", false},
      {"new.log", "./new.log", true},  // neither there yet: one path
      {"new.log", "sub/../new.log", true},
      {"new.log", "sub/new.log", false},
      {"chip.bin", "new.log", false},  // only one there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(dir.PathOf(c.a), dir.PathOf(c.b)), c.same) << c.a << " " << c.b;
  }
  const std::string chip = dir.PathOf("chip.bin");
  const std::string link = dir.PathOf("link.bin");
  EXPECT_EQ(SameFileClash({{"VELKOR_TRACE", dir.PathOf("other.bin")}, {"VELKOR_SIM_CHIP", chip},
                           {"FILE", link}}),
            "VELKOR_SIM_CHIP (" + chip + ") and FILE (" + link + ") name the same file");
  EXPECT_EQ(SameFileClash({{"VELKOR_TRACE", dir.PathOf("other.bin")}, {"FILE", chip}}), "");
}

}  // namespace
