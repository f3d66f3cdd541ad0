// The Linux saves beyond the kinds of target: what an atomic replace carries over to
// the new file (extended attributes, ACLs, another user's owner and group), how a
// failing write leaves the old file (a file-size limit in a child), the in-place size
// limit, and the sweeping of temporaries left by dead processes.
#include "linux/posix_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "linux/posix_file_system.h"
#include "platform/run_in_child.h"
#include "platform/temp_directory.h"
#include "linux/temporary_files.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The inode number tells the two ways of saving apart: a replace by rename brings a new one, a
// write in place keeps the old. lstat looks at the entry itself and does not follow a link.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_ino;
}

// The kernel returns the names as zero-terminated strings laid end to end, so the loop steps by
// the length plus one. A failed listing gives -1, the loop never runs and the map stays empty. A
// value that cannot be read is recorded as "?", so it cannot pass for an empty one.
Attributes AttributesOf(const std::string& path) {
  Attributes attributes;
  char names[4096];
  ssize_t size = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size;) {
    char value[4096];
    ssize_t n = lgetxattr(path.c_str(), names + at, value, sizeof value);
    attributes[names + at] = n >= 0 ? std::string(value, static_cast<size_t>(n)) : "?";
    at += static_cast<ssize_t>(std::strlen(names + at)) + 1;
  }
  return attributes;
}

// A POSIX ACL in the kernel's extended-attribute form: version 2, then entries of tag,
// permission and id, sorted by tag.
std::string Acl(std::vector<std::array<uint32_t, 3>> entries) {
  std::string bytes;
  auto put = [&](uint32_t value, int size) {
    // Lowest byte first: put(2, 4) gives 02 00 00 00. An entry takes 2 + 2 + 4 = 8 bytes, so the
    // five-entry lists below come to 4 + 40 = 44 bytes.
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

// The id field of entries that name no particular user or group.
constexpr uint32_t kAnyone = 0xFFFFFFFF;
enum : uint32_t { kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20 };

// False covers a refused target, a failed write and a failed commit alike. The output is destroyed
// on return, so callers can list the directory straight away.
bool Save(PosixFileSystem& files, const std::string& name, const std::string& bytes) {
  auto out = files.CreateReplacing(name);
  return out && out->Write(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int>(bytes.size())) &&
         out->Commit();
}

TEST(PosixSave, ReplacingGivesTheNewFileTheOldOnesAttributesAndAclOnly) {
  // The old file's access ACL, matching its mode 0640: owner rw, user 4242 r, group r.
  const std::string access = Acl({{kUserObj, 6, kAnyone}, {kUser, 4, 4242},
                                  {kGroupObj, 4, kAnyone}, {kMask, 4, kAnyone},
                                  {kOther, 0, kAnyone}});
  // A default ACL on the directory, which a new file there would inherit.
  const std::string inherited = Acl({{kUserObj, 7, kAnyone}, {kUser, 7, 4242},
                                     {kGroupObj, 5, kAnyone}, {kMask, 7, kAnyone},
                                     {kOther, 5, kAnyone}});
  struct Case {
    const char* name;
    Attributes old;
    bool directoryDefault;
  };
  // The third row is the one where doing nothing fails: a new file made in that directory would
  // inherit an ACL that the old file never had, so it has to be taken off again.
  const Case cases[] = {
      {"user attribute", {{"user.origin", "programmer"}}, false},
      {"ACL and attribute", {{"system.posix_acl_access", access}, {"user.origin", "x"}}, false},
      {"no ACL where the directory would give one", {}, true},
      {"ACL of its own under a default ACL", {{"system.posix_acl_access", access}}, true},
  };
  for (const auto& c : cases) {
    TempDirectory dir;
    dir.WriteFile("DATA.BIN", "old");
    std::string path = dir.PathOf("DATA.BIN");
    chmod(path.c_str(), 0640);
    // The default ACL is set only after DATA.BIN exists; a file created later would inherit from
    // it and no longer match the attributes that the row lists.
    if (c.directoryDefault &&
        setxattr(dir.Path().c_str(), "system.posix_acl_default", inherited.data(),
                 inherited.size(), 0) != 0)
      GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
    // Setting an access ACL also sets the mode bits, with the mask shown as the group bits. Owner
    // 6, mask 4 and other 0 give 0640 again, so one mode check at the end serves all the rows.
    for (const auto& [name, value] : c.old) {
      if (setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no " << name << ": " << std::strerror(errno);
    }
    // Makes sure of the starting point: an extra attribute added by the system would otherwise
    // look like a fault of the save.
    ASSERT_EQ(AttributesOf(path), c.old) << c.name;
    ino_t before = InodeOf(path);
    PosixFileSystem files(dir.Path());
    ASSERT_TRUE(Save(files, "DATA.BIN", "new")) << c.name;
    // The old file exists until it is replaced, so its inode number cannot have been reused for
    // the new one.
    EXPECT_NE(InodeOf(path), before) << c.name << ": not replaced whole";
    EXPECT_EQ(dir.ReadFile("DATA.BIN"), "new") << c.name;
    EXPECT_EQ(AttributesOf(path), c.old) << c.name;
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << c.name;
    EXPECT_EQ(dir.Names(), std::set<std::string>{"DATA.BIN"}) << c.name;
  }
}

TEST(PosixSave, RootReplacesAnotherUsersFileKeepingOwnerGroupAndSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDirectory dir;
  dir.WriteFile("DATA.BIN", "old");
  std::string path = dir.PathOf("DATA.BIN");
  // The two ids differ, so an owner and group given in the wrong order would show. The mode is set
  // afterwards, because chown can clear set-id bits.
  ASSERT_EQ(chown(path.c_str(), 4242, 4243), 0);
  ASSERT_EQ(chmod(path.c_str(), 02664), 0);
  ino_t before = InodeOf(path);
  PosixFileSystem files(dir.Path());
  ASSERT_TRUE(Save(files, "DATA.BIN", "new"));
  struct stat info {};
  lstat(path.c_str(), &info);
  EXPECT_NE(info.st_ino, before);
  EXPECT_EQ(info.st_uid, 4242u);
  EXPECT_EQ(info.st_gid, 4243u);
  EXPECT_EQ(info.st_mode & 07777, 02664u);
  EXPECT_EQ(dir.ReadFile("DATA.BIN"), "new");
}

// Saves bytes into name in a child whose file-size limit is limit bytes (SIGXFSZ
// ignored, so a write past it fails with EFBIG); tells what happened.
std::string SaveUnderLimit(const std::string& root, const std::string& name,
                           const std::string& bytes, rlim_t limit) {
  return RunInChild(nullptr, [&] {
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered as well, and an ordinary process cannot raise it again, hence the
    // child. The limit still holds while a failed save puts the old bytes back.
    rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) return std::string("no limit");
    PosixFileSystem files(root);
    auto out = files.CreateReplacing(name);
    if (!out) return std::string("refused");
    // Pieces of 1000 bytes put the failure at a known place: 5000 bytes under a limit of 4000 pass
    // four pieces and fail on the fifth.
    for (size_t at = 0; at < bytes.size(); at += 1000) {
      size_t n = std::min<size_t>(1000, bytes.size() - at);
      if (!out->Write(reinterpret_cast<const uint8_t*>(bytes.data()) + at, static_cast<int>(n)))
        return std::string(out->Damaged() ? "write failed, damaged" : "write failed, restored");
    }
    return std::string(out->Commit() ? "saved" : "commit failed");
  });
}

TEST(PosixSave, AWriteFailingPartWayLeavesTheOldBytes) {
  const std::string old(3000, 'o');
  const std::string fresh(5000, 'n');
  struct Case {
    const char* name;
    bool hardLinked;  // in place; otherwise atomic
    rlim_t limit;
    const char* outcome;
    std::string after;
  };
  // With the limit at 4000 a write in place has already grown the 3000-byte file, so restoring
  // must also shorten it. At 1000 the failure comes while old bytes are still being overwritten,
  // and the rest of them must survive.
  const Case cases[] = {
      {"in place, failing beyond the old end", true, 4000, "write failed, restored", old},
      {"in place, failing within the old bytes", true, 1000, "write failed, restored", old},
      {"in place, within the limit", true, 6000, "saved", fresh},
      {"atomic, failing", false, 4000, "write failed, restored", old},
      {"atomic, within the limit", false, 6000, "saved", fresh},
  };
  for (const auto& c : cases) {
    TempDirectory dir;
    dir.WriteFile("DATA.BIN", old);
    dir.MakeDirectory("other");
    // A second name makes the save write in place, since a rename would leave the alias on the old
    // contents. The alias lies in a subdirectory to keep the listing below the same for both
    // kinds.
    if (c.hardLinked) link(dir.PathOf("DATA.BIN").c_str(), dir.PathOf("other/ALIAS.BIN").c_str());
    ino_t before = InodeOf(dir.PathOf("DATA.BIN"));
    EXPECT_EQ(SaveUnderLimit(dir.Path(), "DATA.BIN", fresh, c.limit), c.outcome) << c.name;
    EXPECT_EQ(dir.ReadFile("DATA.BIN"), c.after) << c.name;
    if (c.hardLinked) {
      EXPECT_EQ(dir.ReadFile("other/ALIAS.BIN"), c.after) << c.name;
      EXPECT_EQ(InodeOf(dir.PathOf("DATA.BIN")), before) << c.name;
    }
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"DATA.BIN", "other"})) << c.name;
  }
}

TEST(PosixSave, InPlaceKeepsOldFilesUpTo64MiB) {
  // The hard link forces the in-place way, and the two sizes lie on either side of the limit: the
  // first is accepted, the next byte is refused.
  for (int64_t size : {kMaxInPlaceBytes, kMaxInPlaceBytes + 1}) {
    TempDirectory dir;
    dir.WriteFile("BIG.BIN", "");
    ASSERT_EQ(truncate(dir.PathOf("BIG.BIN").c_str(), size), 0);
    ASSERT_EQ(link(dir.PathOf("BIG.BIN").c_str(), dir.PathOf("ALIAS.BIN").c_str()), 0);
    PosixFileSystem files(dir.Path());
    auto out = files.CreateReplacing("BIG.BIN");
    EXPECT_EQ(out != nullptr, size <= kMaxInPlaceBytes) << size;
    out.reset();
    struct stat info {};
    stat(dir.PathOf("BIG.BIN").c_str(), &info);
    // Nothing was written or committed, so the size must be unchanged in both cases; opening alone
    // must not cut the old file.
    EXPECT_EQ(info.st_size, size);
  }
}

// A process id that no longer exists: a child's, reaped.
pid_t DeadProcess() {
  pid_t child = fork();
  // _exit skips the exit handlers and buffered output copied from the parent. The wait afterwards
  // matters, because an unreaped child still holds its process id and would look alive.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(PosixSave, TemporariesCarryHostAndProcessAndOnlyDeadOnesOfOursAreSwept) {
  std::string mine = TemporaryName(3);
  // The inner search finds the last dash and the outer one the dash before it, so a host name may
  // itself contain dashes: .velkor-my-host-812-3.tmp leaves .velkor-my-host.
  std::string stem = mine.substr(0, mine.rfind('-', mine.rfind('-') - 1));  // .velkor-HOST
  EXPECT_EQ(mine, stem + "-" + std::to_string(getpid()) + "-3.tmp");
  ASSERT_EQ(stem.rfind(".velkor-", 0), 0u);
  const std::string dead = stem + "-" + std::to_string(DeadProcess()) + "-0.tmp";
  // The parent process is still running while the test does, so its id serves as a live one.
  const std::string live = stem + "-" + std::to_string(getppid()) + "-0.tmp";
  const std::string own = stem + "-" + std::to_string(getpid()) + "-7.tmp";
  // A process id means something only on its own host, so a file from elsewhere stays even when
  // that number is dead here.
  const std::string otherHost = ".velkor-elsewhere.example-" + std::to_string(DeadProcess()) +
                                "-0.tmp";
  const std::string unlike = stem + "-" + std::to_string(DeadProcess()) + "-0.tmp.keep";
  struct Case {
    const char* name;
    bool ownAreLeftOver;
    std::set<std::string> left;
  };
  const std::set<std::string> kept = {live, otherHost, unlike, "dir", "DATA.BIN"};
  std::set<std::string> keptAndOwn = kept;
  keptAndOwn.insert(own);
  // Before a save, a file with our own process id may belong to a save still open, so it stays. At
  // start-up this process has made none yet, so such a file comes from an earlier process that had
  // the same id.
  const Case cases[] = {{"before a save", false, keptAndOwn}, {"at start-up", true, kept}};
  for (const auto& c : cases) {
    TempDirectory dir;
    for (const std::string& name : {dead, live, own, otherHost, unlike}) dir.WriteFile(name, "x");
    dir.WriteFile("DATA.BIN", "data");
    dir.MakeDirectory("dir");
    SweepStaleTemporaries(dir.Path(), c.ownAreLeftOver);
    EXPECT_EQ(dir.Names(), c.left) << c.name;
  }
}

TEST(PosixSave, StartUpAndSavesSweepTheirDirectories) {
  TempDirectory dir;
  // Here the stem keeps the process id, as only the counter is cut off. The name for the dead
  // process below cuts once more to put another id in.
  std::string stem = TemporaryName(0).substr(0, TemporaryName(0).rfind('-'));
  dir.MakeDirectory("out");
  dir.WriteFile(".velkor-x", "not ours");
  const std::string ownLeftOver = stem + "-9.tmp";
  const std::string dead = stem.substr(0, stem.rfind('-')) + "-" +
                           std::to_string(DeadProcess()) + "-0.tmp";
  dir.WriteFile(ownLeftOver, "x");
  dir.WriteFile("out/" + dead, "x");
  PosixFileSystem files(dir.Path());
  files.RemoveStaleTemporaries();
  EXPECT_EQ(dir.Names(), (std::set<std::string>{".velkor-x", "out"}));
  // The start-up sweep covers the root directory only and does not go down into its
  // subdirectories.
  EXPECT_EQ(dir.Names("out"), std::set<std::string>{dead});
  ASSERT_TRUE(Save(files, "OUT\\NEW.BIN", "new"));
  // Saving into a directory sweeps that directory first, so the dead process's file is gone and
  // only the saved one remains.
  EXPECT_EQ(dir.Names("out"), std::set<std::string>{"NEW.BIN"});
}

TEST(PosixSave, AnotherUsersTemporariesStay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file owned by another user";
  TempDirectory dir;
  std::string stem = TemporaryName(0).substr(0, TemporaryName(0).rfind('-'));
  std::string name = stem.substr(0, stem.rfind('-')) + "-" + std::to_string(DeadProcess()) +
                     "-0.tmp";
  dir.WriteFile(name, "x");
  ASSERT_EQ(chown(dir.PathOf(name).c_str(), 4242, 4242), 0);
  // The name carries this host and a dead process, and the wider sweep is asked for, so the
  // foreign owner is the one thing that keeps the file.
  SweepStaleTemporaries(dir.Path(), true);
  EXPECT_EQ(dir.Names(), std::set<std::string>{name});
}

}  // namespace
