// The failing file system the tests use: reads, writes, commits, free space and listings
// that fail to order, over the POSIX file system in a temporary directory.
#include "testing/faulty_file_system.h"

#include <gtest/gtest.h>

#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"

namespace {

TEST(FaultyFileSystem, ReadFailsOnceTheLimitWouldBePassed) {
  TempDirectory dir;
  dir.WriteFile("IMAGE.BIN", std::string(100, 'x'));
  FaultyFileSystem files(std::make_unique<PosixFileSystem>(dir.Path()));
  // The limit counts bytes across reads: the first 50 stay within 60, while the second 50 would
  // reach 100, so that read gives -1 rather than the 10 bytes still allowed.
  files.readFailsAfter = 60;
  auto in = files.OpenForReading("IMAGE.BIN");
  ASSERT_NE(in, nullptr);
  uint8_t buffer[100];
  EXPECT_EQ(in->Read(buffer, 50), 50);
  EXPECT_EQ(in->Read(buffer, 50), -1);
  files.failOpen = true;
  EXPECT_EQ(files.OpenForReading("IMAGE.BIN"), nullptr);
}

TEST(FaultyFileSystem, FailedWriteOrCommitLeavesTheOldFile) {
  struct Case {
    int64_t writeFailsAfter;
    bool failCommit;
  };
  // A limit of 5 or 0 makes the 8-byte write fail; -1 sets no limit, so in the last case the write
  // succeeds and the commit alone fails.
  const Case cases[] = {{5, false}, {0, false}, {-1, true}};
  for (const auto& c : cases) {
    TempDirectory dir;
    dir.WriteFile("DATA.BIN", "old");
    FaultyFileSystem files(std::make_unique<PosixFileSystem>(dir.Path()));
    files.writeFailsAfter = c.writeFailsAfter;
    files.failCommit = c.failCommit;
    auto out = files.CreateReplacing("DATA.BIN");
    ASSERT_NE(out, nullptr);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bool written = out->Write(bytes, 8);
    EXPECT_EQ(written, c.writeFailsAfter < 0);
    // The && keeps Commit from being called after a failed write, so those cases abandon the
    // replacement uncommitted.
    EXPECT_FALSE(written && out->Commit());
    // The stream is destroyed before the directory is examined, so the name check also catches any
    // temporary file left behind.
    out.reset();
    EXPECT_EQ(dir.ReadFile("DATA.BIN"), "old") << c.writeFailsAfter;
    EXPECT_EQ(dir.Names(), std::set<std::string>{"DATA.BIN"}) << c.writeFailsAfter;
  }
}

TEST(FaultyFileSystem, FreeSpaceCreateAndListingToOrder) {
  TempDirectory dir;
  FaultyFileSystem files(std::make_unique<PosixFileSystem>(dir.Path()));
  files.freeBytes = 1234;
  EXPECT_EQ(files.FreeBytes(), 1234);
  files.failCreate = true;
  EXPECT_EQ(files.CreateReplacing("NEW.BIN"), nullptr);
  // The directory exists, so the false below comes from this flag.
  files.failListing = true;
  std::vector<DirectoryEntry> entries;
  EXPECT_FALSE(files.ListDirectory(entries));
}

}  // namespace
