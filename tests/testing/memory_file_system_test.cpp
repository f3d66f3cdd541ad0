// The in-memory file system the tests and fuzzers use: chunked reads, names without case,
// replacing on commit, directories and listings.
#include "testing/memory_file_system.h"

#include <gtest/gtest.h>

namespace {

std::string Contents(const MemoryFileSystem& files, const std::string& name) {
  const MemoryFileSystem::Bytes* bytes = files.File(name);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// The chunk must not exceed the 16 bytes of the buffer. A negative result ends the loop just as
// the end of the file does.
std::string ReadAll(InputFile& file, int chunk) {
  std::string text;
  uint8_t buffer[16];
  int got;
  while ((got = file.Read(buffer, chunk)) > 0) text.append(buffer, buffer + got);
  return text;
}

TEST(MemoryFileSystem, ReadsInChunksUntilTheEnd) {
  MemoryFileSystem files;
  files.SetFile("DATA.BIN", "0123456789");
  auto in = files.OpenForReading("DATA.BIN");
  ASSERT_NE(in, nullptr);
  // Ten bytes in chunks of 4 arrive as 4, 4 and 2, so a short last read is covered.
  EXPECT_EQ(ReadAll(*in, 4), "0123456789");
  EXPECT_EQ(in->Read(nullptr, 0), 0);
  EXPECT_EQ(files.OpenForReading("OTHER.BIN"), nullptr);
  EXPECT_EQ(files.OpenForReading(""), nullptr);
}

TEST(MemoryFileSystem, NamesMatchWithoutCaseWhenTheSpellingIsMissing) {
  struct Case {
    const char* name;
    EntryKind kind;
    const char* contents;
  };
  MemoryFileSystem files;
  files.SetFile("Data.bin", "first");
  files.SetFile("data.BIN", "second");
  files.AddDirectory("Sub");
  // An exact spelling wins, so data.BIN gives "second". DATA.BIN matches neither spelling exactly
  // and gets Data.bin, the first added and also the first in byte order. DATA shows that the start
  // of a name is not enough.
  const Case cases[] = {
      {"data.BIN", EntryKind::File, "second"}, {"DATA.BIN", EntryKind::File, "first"},
      {"SUB", EntryKind::Directory, "<none>"}, {"DATA", EntryKind::Missing, "<none>"},
      {"", EntryKind::Missing, "<none>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files.Kind(c.name), c.kind) << c.name;
    EXPECT_EQ(Contents(files, c.name), c.contents) << c.name;
  }
}

TEST(MemoryFileSystem, AnOutputFileReplacesTheOldOneOnlyOnCommit) {
  MemoryFileSystem files;
  files.SetFile("CONFIG.VLK", "old");
  const uint8_t bytes[3] = {'n', 'e', 'w'};
  // The other case is deliberate: the commit must replace CONFIG.VLK, and the count of one file
  // below shows that no second entry appeared.
  auto out = files.CreateReplacing("config.vlk");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->Write(bytes, 3));
  EXPECT_EQ(Contents(files, "CONFIG.VLK"), "old");
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(Contents(files, "CONFIG.VLK"), "new");
  // A commit ends the output's use: further writes and commits are refused.
  EXPECT_FALSE(out->Write(bytes, 3));
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(files.Files().size(), 1u);

  auto abandoned = files.CreateReplacing("CONFIG.VLK");
  ASSERT_TRUE(abandoned->Write(bytes, 1));
  // Destroying an output without a commit discards its bytes, and a new name never comes into
  // being.
  abandoned.reset();
  EXPECT_EQ(Contents(files, "CONFIG.VLK"), "new");
  auto fresh = files.CreateReplacing("NEW.BIN");
  fresh.reset();
  EXPECT_EQ(files.Kind("NEW.BIN"), EntryKind::Missing);
}

TEST(MemoryFileSystem, AReaderKeepsTheContentsItOpened) {
  MemoryFileSystem files;
  files.SetFile("DATA.BIN", "before");
  auto in = files.OpenForReading("DATA.BIN");
  // The reader is already open when the contents change, and must still give the old ones.
  files.SetFile("DATA.BIN", "after");
  EXPECT_EQ(ReadAll(*in, 16), "before");
}

TEST(MemoryFileSystem, DirectoriesCannotBeOpenedOrReplaced) {
  MemoryFileSystem files;
  files.AddDirectory("SUB");
  EXPECT_EQ(files.OpenForReading("SUB"), nullptr);
  // The lower-case name must still find the directory SUB and be refused, not create a file beside
  // it.
  EXPECT_EQ(files.CreateReplacing("sub"), nullptr);
  EXPECT_EQ(files.CreateReplacing(""), nullptr);
}

TEST(MemoryFileSystem, ListsDirectoriesThenFilesWithTheirSizes) {
  MemoryFileSystem files;
  // Names go in out of order and the directory last, so the expected order cannot come from the
  // order of adding.
  files.SetFile("B.BIN", "12345");
  files.SetFile("A.BIN", "");
  files.AddDirectory("SUB");
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(files.ListDirectory(entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "SUB");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "A.BIN");
  EXPECT_EQ(entries[2].name, "B.BIN");
  EXPECT_EQ(entries[2].size, 5);
  EXPECT_FALSE(entries[2].isDirectory);
}

}  // namespace
