// The directory listing: the columns of one entry, pages of 22 with their prompt, long
// names, over a scripted directory and a real temporary one.
#include "files/directory_listing.h"

#include <gtest/gtest.h>

#include <map>

#include "files/screen_watcher.h"
#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"

namespace {

// A directory whose entries and full name are given.
class ListedFileSystem : public EmptyFileSystem {
 public:
  std::string CurrentDirectory() override { return directory; }
  // Copies the entries and reports success even when there are none, so an empty list stands for
  // an empty directory and not for a listing that failed.
  bool ListDirectory(std::vector<DirectoryEntry>& out) override {
    out = entries;
    return true;
  }
  std::string directory = "/home/op/roms";
  std::vector<DirectoryEntry> entries;
};

DirectoryEntry Entry(std::string name, int64_t size = 0) {
  DirectoryEntry e;
  e.name = std::move(name);
  e.size = size;
  // The single-digit month, day, hour, minute and second make the zero padding visible: the row
  // reads 07-03-1995, day first, and 09:05:02.
  e.year = 1995, e.month = 3, e.day = 7, e.hour = 9, e.minute = 5, e.second = 2;
  return e;
}

// A 55-column row with each text placed at its 1-based column.
std::string Columns(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string row(55, ' ');
  // A text replaces as many blanks as it has characters, so the row stays 55 long; the time, eight
  // characters from column 48, ends at column 55.
  for (const auto& [column, text] : fields) row.replace(column - 1, text.size(), text);
  return row;
}

TEST(DirectoryRow, ColumnsOfOneEntry) {
  const std::string date = "07-03-1995", time = "09:05:02";
  struct Case {
    DirectoryEntry entry;
    std::string row;
  };
  // Sizes end at column 23, so 8192 starts at 20 and 10485760 at 16. 10000 is no multiple of 1024
  // and gets no Kb figure; 10240 * 1024 is one, yet its figure is blank too. Twelve characters of
  // name fit; a thirteenth cuts the name to eleven and the mark 0xAF. A UTF-8 sequence takes one
  // column: c3 9c becomes 0x9A, and the three bytes e2 82 ac become a single question mark, as
  // does the tab.
  const Case cases[] = {
      {Entry("IMAGE.BIN", 8192), Columns({{1, "IMAGE.BIN"}, {20, "8192"}, {29, "8Kb"},
                                          {34, date}, {48, time}})},
      {Entry("IMAGE.BIN", 10000), Columns({{1, "IMAGE.BIN"}, {19, "10000"}, {34, date},
                                           {48, time}})},
      {Entry("ROMS", 0), Columns({{1, "ROMS"}, {23, "0"}, {29, "0Kb"}, {34, date}, {48, time}})},
      {Entry("BIG.BIN", 10240 * 1024), Columns({{1, "BIG.BIN"}, {16, "10485760"}, {34, date},
                                                {48, time}})},
      {Entry("ABCDEFGH.BIN", 1024), Columns({{1, "ABCDEFGH.BIN"}, {20, "1024"}, {29, "1Kb"},
                                             {34, date}, {48, time}})},
      {Entry("ABCDEFGHI.BIN", 1), Columns({{1, "ABCDEFGHI.B\xaf"}, {23, "1"}, {34, date},
                                           {48, time}})},
      {Entry("\xc3\x9c" "ber.bin", 2), Columns({{1, "\x9a" "ber.bin"}, {23, "2"}, {34, date},
                                                {48, time}})},
      {Entry("\xff\xfe.bin\t\xe2\x82\xac", 2), Columns({{1, "??.bin??"}, {23, "2"},
                                                            {34, date}, {48, time}})},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryRow(c.entry), c.row) << c.entry.name;
}

TEST(ShowDirectory, PagesOf22EachEndedByThePrompt) {
  struct Case {
    int entries;
    std::vector<int> pageRows;  // entries on each page
  };
  // 22 entries end on their one page with no empty page after it, and 23 put a single entry on a
  // second.
  const Case cases[] = {{1, {1}}, {22, {22}}, {23, {22, 1}}, {45, {22, 22, 1}}};
  for (const auto& c : cases) {
    auto files = std::make_unique<ListedFileSystem>();
    for (int i = 0; i < c.entries; ++i) files->entries.push_back(Entry("F" + std::to_string(i)));
    TestPlatform t(std::move(files));
    t.StartUpState();
    ScreenWatchingKeyboard keys(t);
    Context ctx = WatchedContext(t, keys);
    // Queues one key per expected page before the listing runs. The screen is copied at each read,
    // so an extended key that took two reads would give too many copies.
    for (size_t p = 0; p < c.pageRows.size(); ++p) t.keyboard.PressExtended(ExtendedKey::PgDn);
    ShowDirectory(ctx);
    ASSERT_EQ(keys.screens.size(), c.pageRows.size()) << c.entries;  // one read a key
    EXPECT_EQ(t.keyboard.Pending(), 0u);
    int first = 0;
    for (size_t p = 0; p < c.pageRows.size(); ++p) {
      const auto& screen = keys.screens[p];
      EXPECT_EQ(screen[0], "Directory of /home/op/roms" + std::string(54, ' '));
      int n = c.pageRows[p];
      for (int r = 0; r < n; ++r) {
        std::string row = DirectoryRow(Entry("F" + std::to_string(first + r)));
        EXPECT_EQ(screen[1 + r], row + std::string(80 - row.size(), ' '));
      }
      // The prompt follows the last entry directly: row 24 after a full page, row 3 after a single
      // entry. The blank rows checked below it show that nothing of a longer page before it
      // remains.
      EXPECT_EQ(screen[1 + n].substr(0, 26), "Press any key for more... ") << c.entries << p;
      for (int r = n + 2; r < Console::kRows; ++r) EXPECT_EQ(screen[r], std::string(80, ' '));
      first += n;
    }
  }
}

TEST(ShowDirectory, NothingToListLeavesTheScreen) {
  TestPlatform t(std::make_unique<ListedFileSystem>());
  t.StartUpState();
  uint64_t before = t.console.Version();
  ShowDirectory(t.ctx);
  EXPECT_EQ(t.console.Version(), before);
  EXPECT_FALSE(t.keyboard.Exhausted());  // no key was read
}

TEST(ShowDirectory, ALongDirectoryNameKeepsItsEndWithinTheRow) {
  auto files = std::make_unique<ListedFileSystem>();
  // The name has 76 characters and the heading before it 13, nine more than the row's 80. The mark
  // takes one place, so the last 66 characters stay: 61 letters and /roms.
  files->directory = "/" + std::string(70, 'a') + "/roms";
  files->entries.push_back(Entry("X"));
  TestPlatform t(std::move(files));
  t.StartUpState();
  t.keyboard.Type(" ");
  ShowDirectory(t.ctx);
  EXPECT_EQ(t.Row(1), "Directory of \xaf" + std::string(61, 'a') + "/roms");
  EXPECT_EQ(t.Row(2).substr(0, 2), "X ");
  EXPECT_EQ(t.Row(3).substr(0, 25), "Press any key for more...");
}

TEST(ShowDirectory, RealDirectorySizesKilobytesAndDates) {
  TempDirectory dir;
  dir.WriteFile("EXACT.BIN", std::string(8192, 'x'));
  dir.WriteFile("ODD.BIN", std::string(10000, 'x'));
  dir.MakeDirectory("Roms");
  dir.WriteFile("a-rather-long-name.bin", "x");
  for (const char* name : {"EXACT.BIN", "ODD.BIN", "Roms", "a-rather-long-name.bin"})
    dir.SetLocalTime(name, 1995, 3, 7, 9, 5, 2);
  TestPlatform t(std::make_unique<PosixFileSystem>(dir.Path()));
  t.StartUpState();
  t.keyboard.Type(" ");
  ShowDirectory(t.ctx);
  EXPECT_EQ(t.Row(1).substr(0, 13 + dir.Path().size()), "Directory of " + dir.Path());
  // The order of a real directory's entries is not fixed, so the rows are found by their twelve
  // name columns.
  std::map<std::string, int> rowOf;
  for (int row = 2; row <= 5; ++row) rowOf[t.Text(1, row, 12)] = row;
  ASSERT_EQ(rowOf.size(), 4u);
  // operator[] gives 0 for an absent name, and the rows start at 2, so the assertion below catches
  // it. It also inserts that name, which is why the map's size is checked first.
  int exact = rowOf["EXACT.BIN   "], odd = rowOf["ODD.BIN     "], roms = rowOf["Roms        "];
  ASSERT_TRUE(exact && odd && roms);
  EXPECT_EQ(rowOf.count("a-rather-lo\xaf"), 1u);
  EXPECT_EQ(t.Text(14, exact, 10), "      8192");
  EXPECT_EQ(t.Text(26, exact, 6), "   8Kb");
  EXPECT_EQ(t.Text(14, odd, 10), "     10000");
  EXPECT_EQ(t.Text(26, odd, 6), "      ");
  EXPECT_EQ(t.Text(14, roms, 10), "         0");
  EXPECT_EQ(t.Text(26, roms, 6), "   0Kb");
  EXPECT_EQ(t.Text(34, exact, 22), "07-03-1995    09:05:02");
  EXPECT_EQ(t.Text(1, 6, 25), "Press any key for more...");
}

}  // namespace
