// The POSIX file system in a temporary directory: kinds of entries, free space, opening,
// replacing on commit with the old permissions, refusing devices, and listing.
#include "linux/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/temp_directory.h"

namespace {

// The small chunk makes longer files take several reads. Appending by count keeps zero bytes, and
// the check on the last n tells a plain end of file (0) from a failed read (negative).
std::string ReadAll(InputFile& in) {
  std::string text;
  uint8_t chunk[7];
  int n;
  while ((n = in.Read(chunk, sizeof chunk)) > 0) text.append(reinterpret_cast<char*>(chunk), n);
  EXPECT_EQ(n, 0);
  return text;
}

bool WriteText(OutputFile& out, const std::string& text) {
  return out.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// The mask drops the file type but keeps the set-id and sticky bits. info starts zeroed, so a path
// that cannot be read gives 0.
mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(PosixFileSystem, KindOfEachEntryWhateverItsCase) {
  TempDirectory dir;
  dir.WriteFile("typefile.vlk", "x");
  dir.WriteFile(".hidden", "x");
  dir.MakeDirectory("Roms");
  symlink("typefile.vlk", dir.PathOf("link.bin").c_str());
  PosixFileSystem files(dir.Path());
  struct Case {
    const char* name;
    EntryKind kind;
  };
  // The link is followed to its target, a trailing separator does not hide a directory, and an
  // empty name is Missing, not the root directory.
  const Case cases[] = {
      {"TYPEFILE.VLK", EntryKind::File}, {".HIDDEN", EntryKind::File},
      {"ROMS", EntryKind::Directory},    {"roms\\", EntryKind::Directory},
      {"LINK.BIN", EntryKind::File},     {"MISSING.BIN", EntryKind::Missing},
      {"", EntryKind::Missing},          {"/dev/null", EntryKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(files.Kind(c.name), c.kind) << c.name;
}

TEST(PosixFileSystem, EmptyRootIsTheProcessCurrentDirectory) {
  TempDirectory dir;
  dir.WriteFile("Config.Vlk", "x");
  // With a null buffer getcwd allocates the string, which is why it is freed below.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  PosixFileSystem files;
  EntryKind kind = files.Kind("CONFIG.VLK");
  std::string current = files.CurrentDirectory();
  // The old directory is restored before the results are checked, because the current directory
  // belongs to the whole process and later tests share it.
  ASSERT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(kind, EntryKind::File);
  // The temporary path may lead through a symbolic link, while the current directory is reported
  // resolved, so the expected path is resolved as well.
  EXPECT_EQ(current, std::filesystem::canonical(dir.Path()).string());
}

TEST(PosixFileSystem, FreeBytesSaturateAndReportMinusOneWhenUnknown) {
  struct Case {
    uint64_t blocks, size;
    int32_t expected;
  };
  // 524287 x 4096 is 2147479552, which is 4095 below INT32_MAX and still exact; one more block
  // makes 2^31 and saturates. Multiplying the two UINT64_MAX values in 64 bits would wrap to 1, so
  // the limit has to be noticed without trusting the plain product.
  const Case cases[] = {
      {0, 4096, 0},
      {1000, 4096, 4096000},
      {524287, 4096, 2147479552},
      {524288, 4096, INT32_MAX},                // 2^31 bytes, one past the count
      {1ull << 40, 4096, INT32_MAX},
      {UINT64_MAX, UINT64_MAX, INT32_MAX},      // the product would wrap
      {INT32_MAX, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaturatedFreeBytes(c.blocks, c.size), c.expected) << c.blocks << " x " << c.size;
  }
  TempDirectory dir;
  EXPECT_GE(PosixFileSystem(dir.Path()).FreeBytes(), 0);
  EXPECT_EQ(PosixFileSystem(dir.PathOf("no-such-directory")).FreeBytes(), -1);
}

TEST(PosixFileSystem, OpensOrdinaryFilesOnly) {
  TempDirectory dir;
  // The explicit length 7 keeps the zero byte and what follows it; a plain literal would stop
  // after "abc".
  dir.WriteFile("Image.Bin", std::string("abc\0def", 7));
  dir.MakeDirectory("Sub");
  PosixFileSystem files(dir.Path());
  auto in = files.OpenForReading("IMAGE.BIN");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadAll(*in), std::string("abc\0def", 7));
  EXPECT_EQ(files.OpenForReading("SUB"), nullptr);
  EXPECT_EQ(files.OpenForReading("MISSING.BIN"), nullptr);
  EXPECT_EQ(files.OpenForReading(""), nullptr);
}

TEST(PosixFileSystem, SizeOfARegularFileIsAskedNotRead) {
  TempDirectory dir;
  dir.WriteFile("Sparse.Bin", "");
  constexpr off_t kHundredGiB = off_t{100} << 30;
  // Extending an empty file this way writes no data, so the test stays quick, and the size is far
  // beyond 32 bits. Counting the bytes by reading would take very long.
  ASSERT_EQ(truncate(dir.PathOf("Sparse.Bin").c_str(), kHundredGiB), 0);
  PosixFileSystem files(dir.Path());
  auto in = files.OpenForReading("SPARSE.BIN");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Size(), std::optional<int64_t>(kHundredGiB));
}

TEST(PosixFileSystem, NewFileAppearsOnlyOnCommitWithTheUmaskMode) {
  TempDirectory dir;
  dir.MakeDirectory("Out");
  PosixFileSystem files(dir.Path());
  // A mask of 027 turns the usual 0666 into 0640. It is put back before the commit, so the final
  // mode must come from the mask in force at creation.
  mode_t previous = umask(027);
  auto out = files.CreateReplacing("OUT\\NEW.BIN");
  umask(previous);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(WriteText(*out, "fresh"));
  // The temporary lies beside the target, and the target does not exist yet.
  EXPECT_EQ(dir.Names("Out").size(), 1u);
  EXPECT_FALSE(dir.Exists("Out/NEW.BIN"));
  ASSERT_TRUE(out->Commit());
  // The file object is destroyed before the listing, so what its destructor does is covered too.
  out.reset();
  EXPECT_EQ(dir.Names("Out"), std::set<std::string>{"NEW.BIN"});
  EXPECT_EQ(dir.ReadFile("Out/NEW.BIN"), "fresh");
  EXPECT_EQ(PermissionBits(dir.PathOf("Out/NEW.BIN")), 0640u);
}

TEST(PosixFileSystem, ReplacingKeepsThePermissionsOfTheOldFile) {
  TempDirectory dir;
  dir.WriteFile("data.bin", "old contents");
  // 0604 is a mode that a new file would not get from a common mask such as 022, which gives 0644,
  // so finding it afterwards shows that it was carried over.
  chmod(dir.PathOf("data.bin").c_str(), 0604);
  PosixFileSystem files(dir.Path());
  auto out = files.CreateReplacing("DATA.BIN");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(WriteText(*out, "new"));
  ASSERT_TRUE(out->Commit());
  // A commit works once; a second call has nothing left to put in place and must report failure.
  EXPECT_FALSE(out->Commit());
  out.reset();
  // The file keeps its spelling on disk although it was asked for as DATA.BIN, and no second file
  // appears in capitals.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"data.bin"});
  EXPECT_EQ(dir.ReadFile("data.bin"), "new");
  EXPECT_EQ(PermissionBits(dir.PathOf("data.bin")), 0604u);
}

TEST(PosixFileSystem, UncommittedFileLeavesTheOldOneAndNoTemporary) {
  TempDirectory dir;
  dir.WriteFile("DATA.BIN", "old contents");
  PosixFileSystem files(dir.Path());
  auto out = files.CreateReplacing("DATA.BIN");
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(WriteText(*out, "half"));
  // Destroying the output without a commit is how a save is abandoned: the temporary goes and the
  // target was never touched.
  out.reset();
  EXPECT_EQ(dir.Names(), std::set<std::string>{"DATA.BIN"});
  EXPECT_EQ(dir.ReadFile("DATA.BIN"), "old contents");
}

TEST(PosixFileSystem, CannotCreateOverADirectoryOrInAMissingOne) {
  TempDirectory dir;
  dir.MakeDirectory("Sub");
  PosixFileSystem files(dir.Path());
  EXPECT_EQ(files.CreateReplacing("SUB"), nullptr);
  EXPECT_EQ(files.CreateReplacing("NODIR\\X.BIN"), nullptr);
  EXPECT_EQ(files.CreateReplacing(""), nullptr);
  // The refusals must not leave a temporary behind either.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Sub"});
}

TEST(PosixFileSystem, NeverSavesOverTheSystemsDevices) {
  struct stat before {};
  ASSERT_EQ(lstat("/dev/null", &before), 0);
  TempDirectory dir;
  PosixFileSystem files(dir.Path());
  // The name resolves to /dev/null whatever its case, so both spellings must be refused. Run as
  // root, a rename over it would succeed and put an ordinary file in the device's place; the inode
  // and device numbers compared below would show that.
  EXPECT_EQ(files.CreateReplacing("\\DEV\\NULL"), nullptr);
  EXPECT_EQ(files.CreateReplacing("/dev/null"), nullptr);
  struct stat after {};
  ASSERT_EQ(lstat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST(PosixFileSystem, ListsEveryEntryWithSizeAndLocalTime) {
  TempDirectory dir;
  dir.WriteFile("IMAGE.BIN", std::string(10000, 'x'));
  dir.SetLocalTime("IMAGE.BIN", 1995, 3, 7, 9, 5, 2);
  dir.WriteFile(".hidden", "");
  dir.MakeDirectory("Sub");
  PosixFileSystem files(dir.Path());
  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(files.ListDirectory(entries));
  ASSERT_EQ(entries.size(), 3u);  // no "." and ".."
  // Directory entries come in no fixed order, so they are looked up by name.
  std::map<std::string, DirectoryEntry> byName;
  for (const auto& e : entries) byName[e.name] = e;
  const DirectoryEntry& image = byName["IMAGE.BIN"];
  EXPECT_EQ(image.size, 10000);
  EXPECT_FALSE(image.isDirectory);
  EXPECT_EQ((std::array{image.year, image.month, image.day, image.hour, image.minute,
                        image.second}),
            (std::array{1995, 3, 7, 9, 5, 2}));
  EXPECT_TRUE(byName["Sub"].isDirectory);
  // A directory is listed with size 0, whatever size the file system gives for it.
  EXPECT_EQ(byName["Sub"].size, 0);
  EXPECT_EQ(byName.count(".hidden"), 1u);
  EXPECT_FALSE(PosixFileSystem(dir.PathOf("none")).ListDirectory(entries));
}

}  // namespace
