// Every file the program saves (a data file, TYPEFILE.VLK, CONFIG.VLK), over every kind
// of entry its name can be: the save changes only the regular file the name ends at
// (through links), atomically where the new file keeps the old one's identity and in
// place where it cannot, and refuses anything else with the file's own message while
// leaving every entry exactly as it was. The whole tree is compared before and after:
// kinds, bytes, link texts, inode numbers, link counts, owners and modes, and no
// temporary may be left.
//
// When the suite runs as root the save runs in a child as an unprivileged user, and
// the entries of "another user" belong to a second one; otherwise the cases that need
// another user are skipped.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "linux/posix_file_system.h"
#include "platform/run_in_child.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"
#include "shell/config_file.h"
#include "screen/screen_primitives.h"

namespace {

// Who saves, and who "another user" is (none when the suite cannot make one).
struct Users {
  UserIds saver;
  std::optional<UserIds> other;
  // Set only when running as root; it decides both whether entries are given to other owners and
  // whether the child changes user.
  bool switchUser;
};

// As root, the saver and the other user get different ids that are also not root's, so ownership
// rules apply between all three. Otherwise the saver is whoever runs the suite and nothing is
// switched.
Users TheUsers() {
  if (geteuid() == 0) return {{65534, 65534}, UserIds{4242, 4242}, true};
  return {{getuid(), getgid()}, std::nullopt, false};
}

// What Tree::File puts in each file it makes; the test looks for it before the save to be sure the
// layout's target is the old file.
const std::string kOld = "old contents";

// ---- The three files and how each is saved (run in the child) ----

std::string DataImage() {
  std::string bytes(kBlockSize, '\0');
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats: bytes 0, 1 and 36
  // are 3, 10 and 255, and byte 37 wraps to 6. Data saved from a wrong offset inside a block would
  // therefore show.
  for (int k = 0; k < kBlockSize; ++k) bytes[k] = static_cast<char>(k * 7 + 3);
  return bytes;
}

std::string SaveData(const std::string& root) {
  TestPlatform t(std::make_unique<PosixFileSystem>(root));
  t.StartUpState();
  // Size code 13 means 2^13 = 8192 bytes, and the saved file is expected to equal DataImage(),
  // which is one block long. The two sizes have to agree.
  t.state.TypeLibrary[1].sizeCode = 13;
  t.state.typeCount = 1;
  SelectDeviceType(t.ctx, 1);
  std::string image = DataImage();
  std::memcpy(t.state.DataBuffer[0]->data(), image.data(), image.size());
  t.state.dataFileName = "IMAGE.BIN";
  // Queued in advance as the answer to an overwrite question. If the save never asks, the key
  // stays pending, which is how the return value tells the two apart.
  t.keyboard.Type("Y");
  SaveDataFile(t.ctx);
  // Must match the text built in kFiles: overwriting gives "File saved OK. beeps 2 asked", a new
  // file "File saved OK. beeps 1".
  return t.state.lastMessage + " beeps " + std::to_string(t.tone.beeps) +
         (t.keyboard.Pending() == 0 ? " asked" : "");
}

// Shared by the save and by LibraryBytes, so that the library saved and the bytes expected cannot
// drift apart.
void FillLibrary(ProgramState& s) {
  s.typeCount = 2;
  SetDescription(s.TypeLibrary[1], "First");
  SetDescription(s.TypeLibrary[2], "Second");
  s.TypeLibrary[2].sizeCode = 19;
}

std::string LibraryBytes() {
  ProgramState s{};
  FillLibrary(s);
  // The type file is the plain memory image of the records from index 1 on; entry 0 is not part of
  // it. Whole records are compared, so fields that FillLibrary leaves alone must be the same here
  // as after StartUpState.
  return std::string(reinterpret_cast<const char*>(&s.TypeLibrary[1]), 2 * sizeof(DeviceType));
}

// A row of nothing but spaces becomes empty: the first erase then removes everything, and npos + 1
// wraps to 0 in the second.
std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string SaveLibrary(const std::string& root) {
  TestPlatform t(std::make_unique<PosixFileSystem>(root));
  t.StartUpState();
  FillLibrary(t.state);
  t.state.typeFileSeen = t.ctx.files.Identify(kTypeFileName);  // as start-up notes it
  SaveTypeLibrary(t.ctx);
  // This outcome is read from the screen, where the message row is padded to the full width, hence
  // the trimming.
  return Trimmed(t.Row(kMessageRow)) + " beeps " + std::to_string(t.tone.beeps);
}

// Only the name and the ID check are set. The port base and type index keep their start-up values,
// which gives the 888 and 0 in the expected file.
std::string SaveSettings(const std::string& root) {
  TestPlatform t(std::make_unique<PosixFileSystem>(root));
  t.StartUpState();
  t.state.dataFileName = "IMAGE.BIN";
  t.state.idCheck = true;
  return SaveConfig(t.ctx) ? "saved" : "not saved";
}

struct SavedFile {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* what;
  const char* name;
  std::string (*contents)();
  // Runs in the child process, so whatever it learns has to come back in the returned string.
  std::string (*save)(const std::string& root);
  // What the save reports, by whether it went ahead and whether it asked first.
  std::string (*outcome)(bool saved, bool asked);
};

const SavedFile kFiles[] = {
    {"DataFile", "IMAGE.BIN", DataImage, SaveData,
     [](bool saved, bool asked) {
       // The question adds one beep to the one that comes with the result, whether the save
       // succeeds or fails.
       return std::string(saved ? "File saved OK." : "Error opening filename.") + " beeps " +
              (asked ? "2 asked" : "1");
     }},
    {"TypeFile", "TYPEFILE.VLK", LibraryBytes, SaveLibrary,
     [](bool saved, bool) {
       // The type file is overwritten without a question, so the second argument is ignored here
       // and for CONFIG.VLK.
       return std::string(saved ? "Type File saved OK" : "Error saving Type file") + " beeps 0";
     }},
    {"ConfigFile", "CONFIG.VLK", [] { return std::string("888\r\n0\r\nIMAGE.BIN\r\n1\r\n"); },
     SaveSettings, [](bool saved, bool) { return std::string(saved ? "saved" : "not saved"); }},
};

// ---- Laying out the entries ----

// The tree under one temporary directory; "work" is the saving program's current one.
class Tree {
 public:
  // Lets the unprivileged child pass through the top directory to reach "work".
  explicit Tree(const Users& users) : users_(users) { chmod(dir_.Path().c_str(), 0755); }
  ~Tree() {
    // Directories made unwritable for a case must be writable again to be removed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path())) {
      // symlink_status looks at the link itself, so a link to a directory is not followed by the
      // chmod, and the error_code form keeps an exception out of the destructor. This body runs
      // before dir_ is destroyed and its tree removed.
      std::error_code ignored;
      if (e.symlink_status(ignored).type() == std::filesystem::file_type::directory)
        chmod(e.path().c_str(), 0755);
    }
  }

  std::string Path(const std::string& relative) const { return dir_.PathOf(relative); }
  const std::string& Root() const { return dir_.Path(); }

  // Does nothing unless the suite runs as root. lchown changes a link itself; chown would change
  // the file it points to.
  void Own(const std::string& relative, const UserIds& user) const {
    if (users_.switchUser) lchown(Path(relative).c_str(), user.uid, user.gid);
  }
  void Directory(const std::string& relative, mode_t mode, const UserIds& owner) const {
    mkdir(Path(relative).c_str(), 0755);
    Own(relative, owner);
    // Set separately because the mode given to mkdir is cut by the umask: under 022, 01777 would
    // come out as 01755.
    chmod(Path(relative).c_str(), mode);
  }
  void File(const std::string& relative, mode_t mode, const UserIds& owner) const {
    dir_.WriteFile(relative, kOld);
    Own(relative, owner);
    // Comes last so that a read-only file can still be filled first, and so that the umask does
    // not cut the mode.
    chmod(Path(relative).c_str(), mode);
  }
  // The text is stored as given and need not lead anywhere. A relative text is resolved from the
  // link's own directory, so "../other/target.bin" in "work" names a file beside "work".
  void Link(const std::string& relative, const std::string& text, const UserIds& owner) const {
    symlink(text.c_str(), Path(relative).c_str());
    Own(relative, owner);
  }

 private:
  TempDirectory dir_;
  Users users_;
};

// Replaced means a new inode under the old name with mode and owner kept; InPlace means the same
// inode with new bytes, seen through each of its names. None also means that the save must report
// failure.
enum class Change { None, Replaced, InPlace, Created };

// What a case lays out for the name, and which file the save must change; nothing
// when the entry cannot be made here (the reason goes into why).
using Target = std::optional<std::string>;
using Layout = Target (*)(const Tree&, const Users&, const std::string& name, std::string& why);

// Whether a data file's save asks before overwriting: when the name ends at a regular
// file, which for another user's link in a sticky directory depends on whether the
// kernel itself protects such links.
enum class Question { No, Yes, UnlessLinksProtected };

struct TargetCase {
  const char* what;
  Layout layout;
  Change change;
  Question question;
  // Must be true for each layout that uses *u.other, because the test relies on it to skip the
  // case before an empty optional is read.
  bool needsOtherUser;
};

const UserIds kRoot{0, 0};

// Gives an empty string when the setting cannot be read. The test compares with "0", so that
// counts as links being protected.
std::string ProtectedSymlinks() {
  std::ifstream in("/proc/sys/fs/protected_symlinks");
  std::string value;
  in >> value;
  return value;
}

// Each layout creates "work", puts the entry called n in it and returns the path, relative to the
// top of the tree, of the file the save should reach. The functions capture nothing, so they fit
// the plain pointer type Layout.
const TargetCase kCases[] = {
    {"Nothing",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       return "work/" + n;
     },
     Change::Created, Question::No, false},
    {"RegularFile",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // The mode must survive the replacement. 0640 shows that, since a file newly made under
       // umask 022 would have 0644.
       t.File("work/" + n, 0640, u.saver);
       return "work/" + n;
     },
     Change::Replaced, Question::Yes, false},
    {"LinkToAFileInAnotherDirectory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       t.Directory("other", 0755, u.saver);
       t.File("other/target.bin", 0604, u.saver);
       t.Link("work/" + n, "../other/target.bin", u.saver);
       return "other/target.bin";
     },
     Change::Replaced, Question::Yes, false},
    {"AnotherUsersLinkInAStickySharedDirectory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 01777, kRoot);
       t.Directory("other", 0755, u.saver);
       t.File("other/target.bin", 0666, u.saver);
       // The link belongs neither to the saver nor to the directory's owner. The target is the
       // saver's own and writable, so only the link can be the reason for refusing. Where the
       // kernel lets the link through, the save still asks first and then must refuse.
       t.Link("work/" + n, "../other/target.bin", *u.other);
       return "other/target.bin";
     },
     Change::None, Question::UnlessLinksProtected, true},
    {"OwnLinkInAStickySharedDirectory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 01777, kRoot);
       t.Directory("other", 0755, u.saver);
       t.File("other/target.bin", 0644, u.saver);
       t.Link("work/" + n, "../other/target.bin", u.saver);
       return "other/target.bin";
     },
     Change::Replaced, Question::Yes, false},
    {"LinkOfTheStickyDirectorysOwner",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       // The directory and the link share an owner, the other condition under which a link in a
       // sticky directory may be followed.
       t.Directory("work", 01777, *u.other);
       t.Directory("other", 0755, u.saver);
       t.File("other/target.bin", 0644, u.saver);
       t.Link("work/" + n, "../other/target.bin", *u.other);
       return "other/target.bin";
     },
     Change::Replaced, Question::Yes, true},
    {"ReadOnlyFile",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // The directory is writable, so renaming a new file over this one would work; the save must
       // respect the file's own mode instead.
       t.File("work/" + n, 0444, u.saver);
       return "work/" + n;
     },
     Change::None, Question::Yes, false},
    {"HardLinkedFile",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       t.Directory("other", 0755, u.saver);
       t.File("work/" + n, 0644, u.saver);
       // A rename would give "work/" + n a new inode and leave alias.bin with the old bytes, so
       // this file has to be written in place.
       link(t.Path("work/" + n).c_str(), t.Path("other/alias.bin").c_str());
       return "work/" + n;
     },
     Change::InPlace, Question::Yes, false},
    {"FileInADirectoryWithoutWritePermission",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       t.File("work/" + n, 0644, u.saver);
       // Done after the file is made, since nothing can be created in the directory from here on.
       // That includes a temporary, which leaves writing in place as the only way.
       chmod(t.Path("work").c_str(), 0555);
       return "work/" + n;
     },
     Change::InPlace, Question::Yes, false},
    {"AnotherUsersFileInAStickyDirectory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 01777, kRoot);
       // In a sticky directory only the owner of the file or of the directory may rename over an
       // entry. The saver is neither, but mode 0666 lets it write the contents.
       t.File("work/" + n, 0666, *u.other);
       return "work/" + n;
     },
     Change::InPlace, Question::Yes, true},
    {"AnotherUsersFile",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // Here a rename would be allowed, but the new file would belong to the saver and the old
       // owner would be lost.
       t.File("work/" + n, 0666, *u.other);
       return "work/" + n;
     },
     Change::InPlace, Question::Yes, true},
    {"Fifo",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // Opening a FIFO for writing normally waits for a reader, and there is none here, so the
       // save has to recognise the kind of entry without such an open.
       mkfifo(t.Path("work/" + n).c_str(), 0666);
       return "work/" + n;
     },
     Change::None, Question::No, false},
    {"CharacterDevice",
     [](const Tree& t, const Users& u, const std::string& n, std::string& why) -> Target {
       t.Directory("work", 0755, u.saver);
       // Making a device node needs privilege, so a failure skips the case with the reason.
       if (mknod(t.Path("work/" + n).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
         why = std::string("mknod is not permitted here: ") + std::strerror(errno);
         return std::nullopt;
       }
       return "work/" + n;
     },
     Change::None, Question::No, false},
    {"Socket",
     [](const Tree& t, const Users& u, const std::string& n, std::string& why) -> Target {
       t.Directory("work", 0755, u.saver);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::string path = t.Path("work/" + n);
       // The path must fit sun_path together with its terminating zero, hence >= and not >.
       if (path.size() >= sizeof address.sun_path) {
         why = "the socket path is too long";
         return std::nullopt;
       }
       std::strcpy(address.sun_path, path.c_str());
       int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       // bind created the entry in the file system, and it stays there after the descriptor is
       // closed.
       close(fd);
       if (!bound) why = "no socket could be bound";
       return bound ? Target("work/" + n) : std::nullopt;
     },
     Change::None, Question::No, false},
    {"DanglingLink",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // The file is to be made where the link points, and the link itself must stay a link.
       t.Link("work/" + n, "made.bin", u.saver);
       return "work/made.bin";
     },
     Change::Created, Question::No, false},
    {"DanglingLinkIntoAMissingDirectory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       t.Link("work/" + n, "nodir/made.bin", u.saver);
       return "work/nodir/made.bin";
     },
     Change::None, Question::No, false},
    {"LinkLoop",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       // The two links name each other, so following the name never ends at a file.
       t.Link("work/" + n, "loop.bin", u.saver);
       t.Link("work/loop.bin", n, u.saver);
       return "work/" + n;
     },
     Change::None, Question::No, false},
    {"Directory",
     [](const Tree& t, const Users& u, const std::string& n, std::string&) -> Target {
       t.Directory("work", 0755, u.saver);
       t.Directory("work/" + n, 0755, u.saver);
       return "work/" + n;
     },
     Change::None, Question::No, false},
};

// ---- Looking at the tree ----

struct Entry {
  mode_t mode = 0;  // kind and permission bits
  uid_t uid = 0;
  gid_t gid = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  dev_t device = 0;    // of a device node
  std::string bytes;   // of a regular file, or the text of a link

  // Compares each field, so one added to Entry is checked without further work. Times are not
  // recorded and may change.
  bool operator==(const Entry&) const = default;
};

// Found by GoogleTest through the argument's namespace; shows only the first 16 bytes so that a
// failed comparison of whole trees stays readable.
void PrintTo(const Entry& e, std::ostream* out) {
  *out << "mode " << std::oct << e.mode << std::dec << " owner " << e.uid << ":" << e.gid
       << " inode " << e.inode << " links " << e.links << " bytes " << e.bytes.size() << " \""
       << e.bytes.substr(0, 16) << "\"";
}

using Snapshot = std::map<std::string, Entry>;

Snapshot Look(const std::string& root) {
  Snapshot tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = item.path().string();
    struct stat info {};
    // lstat describes a link itself rather than its target, so dangling links and loops are
    // recorded too.
    if (lstat(path.c_str(), &info) != 0) continue;
    // The key is the path below the root, without the slash; this needs a root that does not end
    // in one.
    Entry& e = tree[path.substr(root.size() + 1)];
    e = {info.st_mode, info.st_uid, info.st_gid, info.st_ino, info.st_nlink, info.st_rdev, ""};
    // Only regular files are opened, since reading the FIFO would block.
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      e.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (S_ISLNK(info.st_mode)) {
      e.bytes = std::filesystem::read_symlink(item.path()).string();
    }
    if (S_ISDIR(info.st_mode)) e.links = 0;  // a directory's count follows its subdirectories
  }
  return tree;
}

mode_t CurrentUmask() {
  // The mask can be read only by setting it, so it is 0 for a moment and then put back.
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// What the tree must look like after the save.
Snapshot Expected(const Snapshot& before, const Snapshot& after, Change change,
                  const std::string& target, const std::string& bytes, const Users& users) {
  // Starting from the old tree means that an extra entry, such as a forgotten temporary, or a lost
  // one makes the comparison fail.
  Snapshot expected = before;
  auto now = after.find(target);
  switch (change) {
    case Change::None:
      break;
    case Change::Replaced:
      expected[target].bytes = bytes;
      // The new inode number cannot be foretold, so it is taken from the result; the test checks
      // separately that it changed.
      if (now != after.end()) expected[target].inode = now->second.inode;
      break;
    case Change::InPlace:
      for (auto& [name, entry] : expected) {
        // Matches by inode, so a hard link's other name is expected to show the new bytes as well.
        if (entry.inode == before.at(target).inode) entry.bytes = bytes;
      }
      break;
    case Change::Created: {
      // A new file gets 0666 less the umask, 0644 under 022, one link and the saver as owner.
      // Group and inode are the system's choice and are filled in below from the result.
      Entry made{static_cast<mode_t>(S_IFREG | (0666 & ~CurrentUmask())), users.saver.uid, 0, 0, 1,
                 0, bytes};
      if (now != after.end()) {
        made.gid = now->second.gid;
        made.inode = now->second.inode;
      }
      expected[target] = made;
      break;
    }
  }
  return expected;
}

void PrintTo(const SavedFile& file, std::ostream* out) { *out << file.name; }
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.what; }

class SaveTargets : public ::testing::TestWithParam<std::tuple<SavedFile, TargetCase>> {};

TEST_P(SaveTargets, ChangeOnlyTheRegularFileTheNameEndsAt) {
  const auto& [file, c] = GetParam();
  Users users = TheUsers();
  // Has to come before the layout runs, because such layouts use users.other without asking
  // whether it is there.
  if (c.needsOtherUser && !users.other) {
    GTEST_SKIP() << "needs entries owned by another user, which only root can make";
  }
  Tree tree(users);
  std::string why;
  std::optional<std::string> target = c.layout(tree, users, file.name, why);
  if (!target) GTEST_SKIP() << why;
  // Taken after the layout is complete and before the child starts, so that any difference is the
  // save's doing.
  Snapshot before = Look(tree.Root());
  if (c.change == Change::Replaced || c.change == Change::InPlace) {
    // Stops here if the layout's path does not lead to the old file, since the later comparison
    // would then prove nothing.
    ASSERT_EQ(before.at(*target).bytes, kOld);
  }

  std::string root = tree.Path("work");
  const UserIds* as = users.switchUser ? &users.saver : nullptr;
  // file is a structured binding, so the init-capture gives the lambda an ordinary reference to
  // it.
  std::string outcome = RunInChild(as, [&, &saved = file] { return saved.save(root); });

  bool saved = c.change != Change::None;
  bool asked = c.question == Question::Yes ||
               (c.question == Question::UnlessLinksProtected && ProtectedSymlinks() == "0");
  EXPECT_EQ(outcome, file.outcome(saved, asked));
  Snapshot after = Look(tree.Root());
  EXPECT_EQ(after, Expected(before, after, c.change, *target, file.contents(), users));
  if (c.change == Change::Replaced && after.count(*target)) {
    // Expected copied the inode from the result, so only this line catches a file written in place
    // where it should have been replaced.
    EXPECT_NE(after.at(*target).inode, before.at(*target).inode) << "not replaced whole";
  }
}

// Gives names such as DataFile_Fifo, which must be unique within the suite.
std::string CaseName(const ::testing::TestParamInfo<SaveTargets::ParamType>& info) {
  return std::string(std::get<0>(info.param).what) + "_" + std::get<1>(info.param).what;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, SaveTargets,
    ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kCases)), CaseName);

}  // namespace
