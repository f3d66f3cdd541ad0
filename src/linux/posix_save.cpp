// Atomic and in-place saves. Every system call's failure is caught where it happens;
// nothing is left open or half-made on any path.
#include "linux/posix_save.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "linux/temporary_files.h"
#include "linux/whole_transfer.h"

namespace {

using Names = std::vector<std::string>;

// Writes count bytes at offset; how many were written.
int64_t WriteAt(int fd, const uint8_t* from, int64_t count, int64_t offset) {
  return static_cast<int64_t>(WriteWholeAt(fd, from, static_cast<size_t>(count), offset).bytes);
}

bool FsyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

// The names of a list of extended attributes; none where the file system keeps none.
template <typename List>
std::optional<Names> AttributeNames(List list) {
  ssize_t size = list(nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? std::optional<Names>(Names()) : std::nullopt;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  size = list(buffer.data(), static_cast<size_t>(size));
  if (size < 0) return std::nullopt;
  Names names;
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(names.back().size()) + 1) {
    names.emplace_back(buffer.data() + at);
  }
  return names;
}

// Gives the file open at fd exactly the extended attributes of the file at path (the
// POSIX ACLs are two of them); false when any cannot be read or given.
bool CopyAttributes(const std::string& path, int fd) {
  auto wanted = AttributeNames(
      [&](char* into, size_t size) { return llistxattr(path.c_str(), into, size); });
  auto present =
      AttributeNames([&](char* into, size_t size) { return flistxattr(fd, into, size); });
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    bool kept = std::find(wanted->begin(), wanted->end(), name) != wanted->end();
    if (!kept && fremovexattr(fd, name.c_str()) != 0) return false;
  }
  for (const std::string& name : *wanted) {
    ssize_t size = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::vector<char> value(static_cast<size_t>(size) + 1);
    size = lgetxattr(path.c_str(), name.c_str(), value.data(), static_cast<size_t>(size));
    if (size < 0 || fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
      return false;
  }
  return true;
}

// Gives the new file at fd the old file's owner, group, attributes and mode; false
// when any of them cannot be given (the group and owner need the right to chown).
bool TakeIdentity(int fd, const SaveTarget& target) {
  const struct stat& old = target.info;
  struct stat now {};
  if (fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  // After the owner, since a chown clears the set-id bits, and after the ACL, whose
  // mask the mode sets.
  if (!CopyAttributes(target.path, fd) || fchmod(fd, old.st_mode & 07777) != 0) return false;
  if (fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// A new temporary in directory; -1 when none can be made.
int CreateTemporary(const std::string& directory, std::string& temporary) {
  for (int n = 0; n < 1000; ++n) {
    temporary = directory + "/" + TemporaryName(n);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A temporary that becomes the target on Commit and is removed otherwise.
class AtomicOutputFile : public OutputFile {
 public:
  AtomicOutputFile(int fd, std::string temporary, const SaveTarget& target)
      : fd_(fd), temporary_(std::move(temporary)), target_(target) {}
  ~AtomicOutputFile() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }

  bool Write(const uint8_t* from, int count) override {
    if (failed_ || committed_) return false;
    if (WriteAt(fd_, from, count, written_) != count) return Fail();
    written_ += count;
    return true;
  }

  bool Commit() override {
    if (failed_ || committed_) return false;
    if (fsync(fd_) != 0) return Fail();
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || !StillTheTarget() || !Rename()) return Fail();
    committed_ = true;
    // The new bytes are already in place; a failed directory sync loses nothing more.
    FsyncDirectory(target_.directory);
    return true;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  // Whether the name still holds the file that was there when the save began.
  bool StillTheTarget() const {
    if (target_.way == SaveWay::Create) return true;
    struct stat now {};
    return lstat(target_.path.c_str(), &now) == 0 && now.st_ino == target_.info.st_ino &&
           now.st_dev == target_.info.st_dev;
  }
  // A new file never replaces whatever may have appeared under its name meanwhile.
  bool Rename() const {
    const char* from = temporary_.c_str();
    const char* to = target_.path.c_str();
    if (target_.way != SaveWay::Create) return rename(from, to) == 0;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    return (errno == EINVAL || errno == ENOSYS) && rename(from, to) == 0;
  }

  int fd_;
  std::string temporary_;
  SaveTarget target_;
  int64_t written_ = 0;
  bool committed_ = false;
  bool failed_ = false;
};

// The old file rewritten in place, with its old bytes kept to put back on failure.
class InPlaceOutputFile : public OutputFile {
 public:
  InPlaceOutputFile(int fd, std::vector<uint8_t> old) : fd_(fd), old_(std::move(old)) {}
  ~InPlaceOutputFile() override {
    if (!committed_ && !restored_ && touched_) Restore();
    close(fd_);
  }

  bool Write(const uint8_t* from, int count) override {
    if (failed_ || committed_) return false;
    touched_ = true;
    int64_t done = WriteAt(fd_, from, count, written_);
    written_ += done;
    if (done != count) return Fail();
    return true;
  }

  bool Commit() override {
    if (failed_ || committed_) return false;
    touched_ = true;
    if (written_ < static_cast<int64_t>(old_.size())) cut_ = true;
    if (ftruncate(fd_, written_) != 0 || fsync(fd_) != 0) return Fail();
    committed_ = true;
    return true;
  }

  bool Damaged() const override { return damaged_; }

 private:
  bool Fail() {
    failed_ = true;
    Restore();
    return false;
  }
  // Writes back the old bytes over what was written (all of them once the file was
  // cut), gives the file its old length and fsyncs it.
  void Restore() {
    restored_ = true;
    int64_t size = static_cast<int64_t>(old_.size());
    int64_t span = cut_ ? size : std::min(written_, size);
    bool ok = WriteAt(fd_, old_.data(), span, 0) == span;
    struct stat now {};
    ok = ok && fstat(fd_, &now) == 0;
    if (ok && now.st_size != size) ok = ftruncate(fd_, size) == 0;
    ok = ok && fsync(fd_) == 0;
    damaged_ = !ok;
  }

  int fd_;
  std::vector<uint8_t> old_;
  int64_t written_ = 0;
  bool touched_ = false;
  bool cut_ = false;
  bool committed_ = false;
  bool failed_ = false;
  bool restored_ = false;
  bool damaged_ = false;
};

// Why an atomic save could not be opened.
enum class AtomicRefusal { None, Identity, Other };

// A temporary beside the target that has taken the old file's identity; nullptr, with
// the reason, when it cannot be made or cannot take that identity.
std::unique_ptr<OutputFile> OpenAtomic(const SaveTarget& target, AtomicRefusal& refusal) {
  std::string temporary;
  int fd = CreateTemporary(target.directory, temporary);
  refusal = fd < 0 ? AtomicRefusal::Other : AtomicRefusal::None;
  if (fd < 0) return nullptr;
  if (target.way == SaveWay::Replace && !TakeIdentity(fd, target)) {
    close(fd);
    unlink(temporary.c_str());
    refusal = AtomicRefusal::Identity;
    return nullptr;
  }
  return std::make_unique<AtomicOutputFile>(fd, std::move(temporary), target);
}

// Reads the whole file at fd, which is size bytes long; false on a failed or short read.
bool ReadOld(int fd, std::vector<uint8_t>& bytes, int64_t size) {
  bytes.resize(static_cast<size_t>(size));
  return ReadWholeAt(fd, bytes.data(), bytes.size(), 0).bytes == bytes.size();
}

// The old file opened for rewriting with its bytes read; nullptr when it is too large,
// cannot be read and written, or is no longer the file that was examined.
std::unique_ptr<OutputFile> OpenInPlace(const SaveTarget& target) {
  if (target.info.st_size > kMaxInPlaceBytes) return nullptr;
  int fd = open(target.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat now {};
  std::vector<uint8_t> old;
  bool same = fstat(fd, &now) == 0 && S_ISREG(now.st_mode) &&
              now.st_ino == target.info.st_ino && now.st_dev == target.info.st_dev &&
              now.st_size <= kMaxInPlaceBytes && ReadOld(fd, old, now.st_size);
  if (!same) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<InPlaceOutputFile>(fd, std::move(old));
}

}  // namespace

std::unique_ptr<OutputFile> OpenSave(const SaveTarget& target) {
  AtomicRefusal refusal = AtomicRefusal::None;
  switch (target.way) {
    case SaveWay::Refuse:
      return nullptr;
    case SaveWay::Create:
      return OpenAtomic(target, refusal);
    case SaveWay::Replace:
      if (auto file = OpenAtomic(target, refusal)) return file;
      return refusal == AtomicRefusal::Identity ? OpenInPlace(target) : nullptr;
    case SaveWay::InPlace:
      return OpenInPlace(target);
  }
  return nullptr;
}
