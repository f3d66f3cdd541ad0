// Mapping program file names onto Linux paths whatever their case, in a temporary
// directory of case variants.
#include "linux/name_resolver.h"

#include <gtest/gtest.h>

#include "platform/temp_directory.h"
#include "platform/letter_case.h"

namespace {

// A directory with case variants, several case-only matches and mixed-case folders.
void LayOut(const TempDirectory& dir) {
  dir.WriteFile("typefile.vlk", "t");
  dir.WriteFile("Config.Vlk", "c");
  // These pairs differ in case alone, so the layout needs a file system that tells case apart;
  // elsewhere the second write would land in the first file.
  dir.WriteFile("Data.bin", "1");
  dir.WriteFile("data.BIN", "2");
  dir.WriteFile("EXACT.BIN", "3");
  dir.WriteFile("exact.bin", "4");
  dir.MakeDirectory("SubDir");
  dir.WriteFile("SubDir/Inner.txt", "5");
  dir.MakeDirectory("MixedDir");
  dir.MakeDirectory("roms");
  dir.WriteFile("ROMS.BIN", "6");
}

TEST(ResolveName, MatchesEachComponentIgnoringCaseExactSpellingFirst) {
  TempDirectory dir;
  LayOut(dir);
  struct Case {
    const char* name;
    const char* expected;  // relative to the directory
  };
  // Byte order puts capitals first: 'D' is 0x44 and 'd' is 0x64, so DATA.BIN finds Data.bin before
  // data.BIN. A component without a match keeps the caller's spelling and only its separators
  // change. Below the missing NODIR nothing is matched, so SUBDIR stays in capitals although
  // SubDir exists at the top. A ".." is kept in the path, not folded away.
  const Case cases[] = {
      {"TYPEFILE.VLK", "typefile.vlk"},
      {"typefile.vlk", "typefile.vlk"},
      {"CONFIG.VLK", "Config.Vlk"},
      {"DATA.BIN", "Data.bin"},          // two case-only matches: first in byte order
      {"data.bin", "Data.bin"},
      {"data.BIN", "data.BIN"},          // exact spelling wins
      {"exact.bin", "exact.bin"},
      {"EXACT.BIN", "EXACT.BIN"},
      {"Exact.Bin", "EXACT.BIN"},
      {"SUBDIR\\INNER.TXT", "SubDir/Inner.txt"},
      {"subdir/inner.txt", "SubDir/Inner.txt"},
      {"SUBDIR\\\\/INNER.TXT", "SubDir/Inner.txt"},  // doubled separators
      {"SUBDIR", "SubDir"},
      {"ROMS", "roms"},                  // the directory, not ROMS.BIN
      {"MIXEDDIR\\NEW.BIN", "MixedDir/NEW.BIN"},
      {"NEW.BIN", "NEW.BIN"},
      {"NODIR\\SUBDIR\\X.BIN", "NODIR/SUBDIR/X.BIN"},
      {"SUBDIR\\..\\DATA.BIN", "SubDir/../Data.bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveName(dir.Path(), c.name), dir.PathOf(c.expected)) << c.name;
  }
}

TEST(ResolveName, AbsolutePathsIgnoreTheBase) {
  TempDirectory dir;
  LayOut(dir);
  std::string backslashed = dir.Path();
  // The leading slash is turned too, so a name that starts with a backslash must also count as
  // absolute.
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  EXPECT_EQ(ResolveName("/nowhere", dir.PathOf("SubDir/Inner.txt")),
            dir.PathOf("SubDir/Inner.txt"));
  EXPECT_EQ(ResolveName("/nowhere", backslashed + "\\SUBDIR\\INNER.TXT"),
            dir.PathOf("SubDir/Inner.txt"));
  EXPECT_EQ(ResolveName("/nowhere", dir.Path() + "/MIXEDDIR/New.Bin"),
            dir.PathOf("MixedDir/New.Bin"));
}

// An empty base adds neither "./" nor a slash in front. An empty name stays empty and does not
// become the base itself, which would name a directory.
TEST(ResolveName, EmptyBaseIsTheCurrentDirectoryAndEmptyNameIsEmpty) {
  EXPECT_EQ(ResolveName("", "NO-SUCH-FILE.BIN"), "NO-SUCH-FILE.BIN");
  EXPECT_EQ(ResolveName("", "NO-SUCH-DIR\\B"), "NO-SUCH-DIR/B");
  EXPECT_EQ(ResolveName("/tmp", ""), "");
}

TEST(SameIgnoringCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(SameIgnoringCase("Data.Bin", "DATA.BIN"));
  EXPECT_FALSE(SameIgnoringCase("DATA.BIN", "DATA.BIN2"));
  // In both of these pairs the differing bytes are 0x20 apart, just like 'A' and 'a': 0xA4 and
  // 0x84, then 0x7B and 0x5B. A comparison that merely ignored that bit would wrongly call them
  // equal.
  EXPECT_FALSE(SameIgnoringCase("\xc3\xa4", "\xc3\x84"));  // a-umlaut and A-umlaut stay apart
  EXPECT_FALSE(SameIgnoringCase("[", "{"));
}

}  // namespace
