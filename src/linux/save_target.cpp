// Following a name to the file a save changes, and choosing how to change it. Nothing
// here changes anything on disk.
#include "linux/save_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// More links than this in a chain is taken as a loop, as the kernel takes it.
constexpr int kMaxLinks = 40;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the protected_symlinks rule lets this process follow the link.
bool MayFollow(const struct stat& link, const std::string& directory) {
  if (link.st_uid == geteuid()) return true;
  struct stat dir {};
  if (stat(directory.c_str(), &dir) != 0) return false;
  bool stickyShared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !stickyShared || dir.st_uid == link.st_uid;
}

// The path a link points at, relative targets taken from the link's directory; empty
// when the link cannot be read.
std::string Followed(const std::string& link, const std::string& directory) {
  char text[PATH_MAX];
  ssize_t n = readlink(link.c_str(), text, sizeof text);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof text)) return std::string();
  std::string target(text, static_cast<size_t>(n));
  return target.front() == '/' ? target : directory + "/" + target;
}

bool MayWrite(const std::string& path, int how) {
  return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0;
}

// Whether a sticky directory lets this process rename over the file: only its owner,
// the directory's owner and root may.
bool StickyForbidsRename(const struct stat& dir, const struct stat& file) {
  uid_t self = geteuid();
  return (dir.st_mode & S_ISVTX) && self != 0 && self != file.st_uid && self != dir.st_uid;
}

// The way to save over an existing regular file.
SaveWay WayOverFile(const SaveTarget& target) {
  if (!MayWrite(target.path, W_OK)) return SaveWay::Refuse;
  struct stat dir {};
  if (stat(target.directory.c_str(), &dir) != 0) return SaveWay::Refuse;
  bool replaceable = target.info.st_nlink == 1 && MayWrite(target.directory, W_OK | X_OK) &&
                     !StickyForbidsRename(dir, target.info);
  return replaceable ? SaveWay::Replace : SaveWay::InPlace;
}

// The way to save where nothing is yet: the directory must exist and take new files.
SaveWay WayWhereMissing(const SaveTarget& target) {
  struct stat dir {};
  if (stat(target.directory.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return SaveWay::Refuse;
  return MayWrite(target.directory, W_OK | X_OK) ? SaveWay::Create : SaveWay::Refuse;
}

}  // namespace

SaveTarget FindSaveTarget(const std::string& path) {
  SaveTarget target;
  target.path = path;
  for (int hop = 0; hop <= kMaxLinks && !target.path.empty(); ++hop) {
    target.directory = DirectoryOf(target.path);
    if (lstat(target.path.c_str(), &target.info) != 0) {
      if (errno == ENOENT) target.way = WayWhereMissing(target);
      return target;
    }
    if (S_ISREG(target.info.st_mode)) {
      target.way = WayOverFile(target);
      return target;
    }
    if (!S_ISLNK(target.info.st_mode) || !MayFollow(target.info, target.directory)) {
      return target;
    }
    target.path = Followed(target.path, target.directory);
  }
  target.way = SaveWay::Refuse;
  return target;
}
