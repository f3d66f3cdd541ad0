// Where start-up reads the type library from: the current directory's TYPEFILE.VLK (any
// case), VELKOR_TYPEFILE good and bad, the installed standard library with the
// fallback on and off, nothing anywhere; and the library read from elsewhere is saved
// into the current directory, leaving its source alone.
#include "devicetypes/type_library_source.h"

#include <gtest/gtest.h>

#include "devicetypes/fixtures.h"
#include "devicetypes/type_library.h"

namespace {

const std::string kOneType = RecordBytes(MakeType({.description = "27C64"}));
const std::string kTwoTypes = kOneType + RecordBytes(MakeType({.description = "27C512"}));

struct SourceCase {
  const char* name;
  const char* here;                    // the current directory's library, by this name
  std::optional<std::string> setting;  // VELKOR_TYPEFILE, relative to the directory
  bool installedFallback;              // the program falls back to "std/TYPEFILE.VLK"
  bool installedPresent;
  bool failOpen;                       // every open for reading fails
  TypeLibraryOrigin origin;
  std::string file;                    // relative to the directory; "" for here
  std::string error;                   // after the directory and "/"
  int16_t typeCount;                   // once loaded, without error
};

class TypeLibrarySourceTest : public testing::TestWithParam<SourceCase> {};

TEST_P(TypeLibrarySourceTest, ChoosesTheFileAndLoadsIt) {
  const SourceCase& c = GetParam();
  TypeFileBench bench;
  const std::string root = bench.dir.Path() + "/";
  if (c.here != nullptr) bench.dir.WriteFile(c.here, kOneType);
  bench.dir.MakeDirectory("std");
  bench.dir.MakeDirectory("sub");
  bench.dir.WriteFile("sub/LIB.VLK", kTwoTypes);
  if (c.installedPresent) bench.dir.WriteFile("std/TYPEFILE.VLK", kTwoTypes);
  bench.faults->failOpen = c.failOpen;
  std::optional<std::string> setting;
  if (c.setting) setting = root + *c.setting;
  std::optional<std::string> installed;
  if (c.installedFallback) installed = root + "std/TYPEFILE.VLK";

  TypeLibrarySource source = FindTypeLibrary(*bench.t.files, setting, installed);

  EXPECT_EQ(source.origin, c.origin);
  EXPECT_EQ(source.file, c.file.empty() ? "" : root + c.file);
  EXPECT_EQ(source.error, c.error.empty() ? "" : "VELKOR_TYPEFILE: " + root + c.error);
  if (!source.error.empty()) return;
  bench.t.state.typeLibraryFile = source.file;
  LoadTypeLibrary(bench.t.ctx);
  EXPECT_EQ(bench.t.state.typeCount, c.typeCount);
  if (c.origin == TypeLibraryOrigin::Nowhere) {
    EXPECT_EQ(NoTypeLibraryText(source), "no type library: looked for " + bench.dir.Path() +
                                             "/TYPEFILE.VLK and " + root + "std/TYPEFILE.VLK");
  }
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, TypeLibrarySourceTest,
    testing::Values(
        SourceCase{"LibraryHere", "TYPEFILE.VLK", {}, true, true, false,
                   TypeLibraryOrigin::Here, "", "", 1},
        SourceCase{"LibraryHereInLowerCase", "typefile.vlk", {}, true, true, false,
                   TypeLibraryOrigin::Here, "", "", 1},
        SourceCase{"NoneHereFallsBackToTheInstalledOne", nullptr, {}, true, true, false,
                   TypeLibraryOrigin::Installed, "std/TYPEFILE.VLK", "", 2},
        SourceCase{"NoneHereWithoutTheFallbackIsEmpty", nullptr, {}, false, true, false,
                   TypeLibraryOrigin::Here, "", "", 0},
        SourceCase{"NoneAnywhere", nullptr, {}, true, false, false,
                   TypeLibraryOrigin::Nowhere, "", "", 0},
        SourceCase{"SettingWinsOverTheLibraryHere", "TYPEFILE.VLK", "sub/LIB.VLK", true, true,
                   false, TypeLibraryOrigin::Named, "sub/LIB.VLK", "", 2},
        SourceCase{"SettingWithoutFallback", nullptr, "sub/LIB.VLK", false, false, false,
                   TypeLibraryOrigin::Named, "sub/LIB.VLK", "", 2},
        SourceCase{"SettingMissing", "TYPEFILE.VLK", "sub/NONE.VLK", true, true, false,
                   TypeLibraryOrigin::Named, "sub/NONE.VLK", "sub/NONE.VLK: no such file", 0},
        SourceCase{"SettingADirectory", nullptr, "sub", true, true, false,
                   TypeLibraryOrigin::Named, "sub", "sub: not a regular file", 0},
        SourceCase{"SettingUnreadable", nullptr, "sub/LIB.VLK", true, true, true,
                   TypeLibraryOrigin::Named, "sub/LIB.VLK", "sub/LIB.VLK: cannot be read", 0}),
    [](const testing::TestParamInfo<SourceCase>& param) { return param.param.name; });

// The editor's save writes the current directory's TYPEFILE.VLK whatever file the
// library was read from; the file it came from keeps its contents.
TEST(TypeLibrarySave, GoesToTheCurrentDirectoryWhereverTheLibraryCameFrom) {
  for (const char* source : {"sub/LIB.VLK", "std/TYPEFILE.VLK"}) {
    TypeFileBench bench;
    bench.dir.MakeDirectory("sub");
    bench.dir.MakeDirectory("std");
    bench.dir.WriteFile(source, kTwoTypes);
    bench.t.state.typeLibraryFile = bench.dir.PathOf(source);
    LoadTypeLibrary(bench.t.ctx);
    ASSERT_EQ(bench.t.state.typeCount, 2) << source;
    bench.t.state.typeCount = 1;

    ASSERT_TRUE(SaveTypeLibrary(bench.t.ctx)) << source;

    EXPECT_EQ(bench.dir.ReadFile("TYPEFILE.VLK"), kOneType) << source;
    EXPECT_EQ(bench.dir.ReadFile(source), kTwoTypes) << source;
  }
}

}  // namespace
