// Linux file operations behind the FileSystem interface: stat, statvfs, plain reads,
// saves (see posix_save.h), and readdir.
#include "linux/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "linux/name_resolver.h"
#include "linux/posix_save.h"
#include "linux/save_target.h"
#include "linux/temporary_files.h"
#include "linux/whole_transfer.h"

namespace {

// A file open for reading; closed with the object.
class PosixInputFile : public InputFile {
 public:
  // Takes ownership of fd, which must be open: the destructor closes it without a check.
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { close(fd_); }

  // Fills up to count bytes, reading again after short reads until the end of the file.
  int Read(uint8_t* into, int count) override {
    // A negative count would turn into a huge size_t in the cast below.
    if (count <= 0) return 0;
    const TransferResult got = ReadWhole(fd_, into, static_cast<size_t>(count));
    // An error discards the count of bytes already read, so the caller sees -1 and not a short
    // read.
    return got.error != 0 ? -1 : static_cast<int>(got.bytes);
  }

  // SEEK_DATA finds the next stored byte; ENXIO means there is none before the end.
  void SkipHole() override {
    const off_t here = lseek(fd_, 0, SEEK_CUR);
    if (here < 0) return;
    // On success this seek is itself the skip: with a hole from 0 to 1048576 the position goes
    // from 0 to 1048576, while a position already in data stays put.
    const off_t data = lseek(fd_, here, SEEK_DATA);
    // A failed seek leaves the position where it was.
    if (data < 0 && errno == ENXIO) lseek(fd_, 0, SEEK_END);
  }

  // A regular file's size from fstat, so that a huge or sparse file is never read through.
  std::optional<int64_t> Size() override {
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<int64_t>(info.st_size);
  }

 private:
  int fd_;
};

// Leaves the entry's time fields as they were when the time cannot be converted.
void FillTime(DirectoryEntry& entry, time_t when) {
  tm local{};
  if (localtime_r(&when, &local) == nullptr) return;
  // tm counts years from 1900 and months from 0, so 127 and 0 become 2027 and 1.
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
  // Dividing first keeps the product from overflowing. With 4096-byte blocks the limit is 524287:
  // that many give 2147479552, and one more saturates.
  if (availableBlocks > kMax / blockSize) return INT32_MAX;
  return static_cast<int32_t>(availableBlocks * blockSize);
}

// Looks at the directories afresh on each call, so the same name can give another path once
// entries are created or removed.
std::string PosixFileSystem::Resolve(const std::string& name) const {
  return ResolveName(root_, name);
}

EntryKind PosixFileSystem::Kind(const std::string& name) {
  if (name.empty()) return EntryKind::Missing;
  struct stat info {};
  // Any failure counts as Missing, including a dangling link or a directory that may not be
  // searched.
  if (stat(Resolve(name).c_str(), &info) != 0) return EntryKind::Missing;
  if (S_ISREG(info.st_mode)) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

FileIdentity PosixFileSystem::Identify(const std::string& name) {
  struct stat info {};
  if (name.empty() || stat(Resolve(name).c_str(), &info) != 0) return {};
  FileIdentity identity;
  identity.exists = true;
  // Inode numbers repeat across file systems, so only the pair with the device identifies a file.
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.inode = static_cast<uint64_t>(info.st_ino);
  identity.size = static_cast<int64_t>(info.st_size);
  identity.modifiedNs =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return identity;
}

std::string PosixFileSystem::CurrentDirectory() {
  // With a null buffer realpath allocates the result, which is freed here after the copy.
  char* full = realpath(root_.empty() ? "." : root_.c_str(), nullptr);
  if (full == nullptr) return root_;
  std::string result(full);
  free(full);
  return result;
}

int32_t PosixFileSystem::FreeBytes() {
  struct statvfs info {};
  // -1 keeps a failed query apart from a full disk, which gives 0.
  if (statvfs(root_.empty() ? "." : root_.c_str(), &info) != 0) return -1;
  return SaturatedFreeBytes(info.f_bavail, info.f_frsize);
}

std::unique_ptr<InputFile> PosixFileSystem::OpenForReading(const std::string& name) {
  if (name.empty()) return nullptr;
  int fd = open(Resolve(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Opening a directory read-only succeeds, so it has to be turned away here; fstat examines the
  // very file that was opened.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateReplacing(const std::string& name) {
  if (name.empty()) return nullptr;
  SaveTarget target = FindSaveTarget(Resolve(name));
  // Only these two ways make a temporary beside the target. The false spares this process's own
  // temporaries, which may belong to a save still open.
  if (target.way == SaveWay::Create || target.way == SaveWay::Replace) {
    SweepStaleTemporaries(target.directory, false);
  }
  return OpenSave(target);
}

void PosixFileSystem::RemoveStaleTemporaries() {
  // Passing true also removes files bearing this process's id, so calling this during an atomic
  // save in that directory would delete its temporary.
  SweepStaleTemporaries(root_.empty() ? "." : root_, true);
}

bool PosixFileSystem::ListDirectory(std::vector<DirectoryEntry>& entries) {
  // Cleared before the open, so a failure leaves the list empty.
  entries.clear();
  DIR* dir = opendir(root_.empty() ? "." : root_.c_str());
  if (dir == nullptr) return false;
  while (const dirent* item = readdir(dir)) {
    std::string name(item->d_name);
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    struct stat info {};
    // The first call follows links, so a link to a directory lists as a directory. A dangling link
    // falls back to the link itself, whose size is the length of its target's path: 8 for
    // "gone.bin". If both fail, the entry is still listed, with just its name filled in.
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
