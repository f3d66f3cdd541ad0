// Linux file operations behind the FileSystem interface: stat, statvfs, plain reads,
// atomic replacement through a temporary file, and readdir.
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/name_resolver.h"

namespace {

// A file open for reading; closed with the object.
class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { close(fd_); }

  // Fills up to count bytes, reading again after short reads until the end of the file.
  int Read(uint8_t* into, int count) override {
    // A result below count means the end of the file was reached: asked for 10 bytes with 6 left,
    // the loop reads 6, then 0, and returns 6. An error returns -1 even when earlier passes have
    // read some bytes.
    int got = 0;
    while (got < count) {
      ssize_t n = read(fd_, into + got, static_cast<size_t>(count - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      got += static_cast<int>(n);
    }
    return got;
  }

 private:
  int fd_;
};

// A temporary file that becomes the target on Commit and is removed otherwise.
class ReplacingOutputFile : public OutputFile {
 public:
  ReplacingOutputFile(int fd, std::string temporary, std::string target)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingOutputFile() override {
    // Commit sets fd_ to -1 before it closes the descriptor, so it is not closed a second time
    // here. The temporary file is removed after a failed Commit as well as when Commit was never
    // called.
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }

  bool Write(const uint8_t* from, int count) override {
    // One failure is final: later Write and Commit calls refuse, so a file with a gap in it cannot
    // replace the target.
    if (failed_ || committed_) return false;
    int done = 0;
    while (done < count) {
      ssize_t n = write(fd_, from + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing counts as a failure too; otherwise the loop could run forever.
      if (n <= 0) return Fail();
      done += static_cast<int>(n);
    }
    return true;
  }

  bool Commit() override {
    if (failed_ || committed_) return false;
    // The data must reach the disk before the rename. In the other order, a crash could leave the
    // target's name on incomplete contents.
    if (fsync(fd_) != 0) return Fail();
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Fail();
    if (rename(temporary_.c_str(), target_.c_str()) != 0) return Fail();
    committed_ = true;
    SyncDirectory();
    return true;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  // Makes the rename itself durable; a failure here loses nothing already renamed.
  void SyncDirectory() const {
    size_t slash = target_.rfind('/');
    // "a/b.txt" gives "a/" and "/b.txt" gives "/"; a bare name lies in the current directory,
    // which open needs as "." rather than as an empty string.
    std::string directory = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
  }

  int fd_;
  std::string temporary_;
  std::string target_;
  bool committed_ = false;
  bool failed_ = false;
};

// The directory part of a path, with its slash ("" for a bare name).
std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new, unique temporary file beside path; -1 when none can be made.
int CreateTemporary(const std::string& path, std::string& temporary) {
  // Short enough that the temporary name stays within NAME_MAX.
  std::string stem = "." + LastComponent(path).substr(0, 200) + ".";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name lies in the target's own directory because rename cannot cross file systems. For
    // "d/a.txt", process 42 and 999999999 ns, the first try is "d/.a.txt.42-999999999.tmp" and the
    // second wraps round to "d/.a.txt.42-0.tmp".
    temporary = DirectoryPart(path) + stem + std::to_string(getpid()) + "-" +
                std::to_string((now.tv_nsec + attempt) % 1000000000) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; an error such as a missing directory or a
    // denied permission would meet the next name too.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void FillTime(DirectoryEntry& entry, time_t when) {
  tm local{};
  // When the time cannot be converted, the entry keeps the date and time fields it came with.
  if (localtime_r(&when, &local) == nullptr) return;
  entry.year = local.tm_year + 1900;
  entry.month = local.tm_mon + 1;
  entry.day = local.tm_mday;
  entry.hour = local.tm_hour;
  entry.minute = local.tm_min;
  entry.second = local.tm_sec;
}

}  // namespace

int32_t SaturatedFreeBytes(uint64_t availableBlocks, uint64_t blockSize) {
  constexpr uint64_t kMax = INT32_MAX;
  if (blockSize == 0 || availableBlocks == 0) return 0;
  // Dividing first keeps the product from overflowing. With 4096-byte blocks the quotient is
  // 524287: that many blocks give 2147479552 bytes, and one more gives INT32_MAX.
  if (availableBlocks > kMax / blockSize) return INT32_MAX;
  return static_cast<int32_t>(availableBlocks * blockSize);
}

std::string PosixFileSystem::Resolve(const std::string& name) const {
  return ResolveName(root_, name);
}

EntryKind PosixFileSystem::Kind(const std::string& name) {
  if (name.empty()) return EntryKind::Missing;
  struct stat info {};
  // stat follows symbolic links, so a link has the kind of what it points to and a dangling one is
  // Missing, as is anything else stat fails on.
  if (stat(Resolve(name).c_str(), &info) != 0) return EntryKind::Missing;
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

std::string PosixFileSystem::CurrentDirectory() {
  // Given nullptr, realpath allocates the result itself, hence the free below.
  char* full = realpath(root_.empty() ? "." : root_.c_str(), nullptr);
  if (full == nullptr) return root_;
  std::string result(full);
  free(full);
  return result;
}

int32_t PosixFileSystem::FreeBytes() {
  struct statvfs info {};
  if (statvfs(root_.empty() ? "." : root_.c_str(), &info) != 0) return -1;
  // f_bavail leaves out blocks reserved for privileged processes, and is counted in units of
  // f_frsize, not f_bsize.
  return SaturatedFreeBytes(info.f_bavail, info.f_frsize);
}

std::unique_ptr<InputFile> PosixFileSystem::OpenForReading(const std::string& name) {
  if (name.empty()) return nullptr;
  int fd = open(Resolve(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Opening a directory read-only succeeds, so it is turned away here. Asking the descriptor
  // rather than the path tests the very file that was opened.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateReplacing(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string target = Resolve(name);
  struct stat old {};
  bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return nullptr;
  std::string temporary;
  int fd = CreateTemporary(target, temporary);
  if (fd < 0) return nullptr;
  // A replaced file hands its permission bits on to its successor; a new one keeps 0666 less the
  // umask. No ReplacingOutputFile owns the temporary yet, so a failure has to close and remove it
  // here.
  if (replacing && fchmod(fd, old.st_mode & 07777) != 0) {
    close(fd);
    unlink(temporary.c_str());
    return nullptr;
  }
  return std::make_unique<ReplacingOutputFile>(fd, std::move(temporary), std::move(target));
}

bool PosixFileSystem::ListDirectory(std::vector<DirectoryEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(root_.empty() ? "." : root_.c_str());
  if (dir == nullptr) return false;
  while (const dirent* item = readdir(dir)) {
    std::string name(item->d_name);
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    struct stat info {};
    // The first call follows a symbolic link; the second describes the link itself when its target
    // is gone. If both fail, the entry is still listed, by name only.
    if (fstatat(dirfd(dir), item->d_name, &info, 0) == 0 ||
        fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.isDirectory = S_ISDIR(info.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<int64_t>(info.st_size);
      FillTime(entry, info.st_mtime);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return true;
}
