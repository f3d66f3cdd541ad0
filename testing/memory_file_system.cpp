// The in-memory file system: a map of names to contents, readers that work on a copy,
// and writers that keep their bytes aside until Commit puts them in place.
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "linux/name_resolver.h"
#include "platform/letter_case.h"

namespace {

// Reads from its own copy of the file.
class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(MemoryFileSystem::Bytes contents) : contents_(std::move(contents)) {}

  int Read(uint8_t* into, int count) override {
    if (count <= 0) return 0;
    // at_ never passes the size, so the subtraction cannot wrap. With 10 bytes and at_ at 8,
    // asking for 5 gives 2, and the next call gives 0.
    size_t n = std::min(static_cast<size_t>(count), contents_.size() - at_);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (n > 0) std::memcpy(into, contents_.data() + at_, n);
    at_ += n;
    return static_cast<int>(n);
  }

 private:
  MemoryFileSystem::Bytes contents_;
  size_t at_ = 0;
};

// Collects the bytes and hands them to the file system on Commit.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& files, std::string name)
      : files_(files), name_(std::move(name)) {}

  bool Write(const uint8_t* from, int count) override {
    // Commit moves written_ away, so nothing may be added afterwards. A count of 0 succeeds and
    // adds nothing.
    if (committed_ || count < 0) return false;
    written_.insert(written_.end(), from, from + count);
    return true;
  }

  bool Commit() override {
    if (committed_) return false;
    committed_ = true;
    files_.SetFile(name_, std::move(written_));
    return true;
  }

 private:
  // Held by reference: the file system must outlive its writers.
  MemoryFileSystem& files_;
  std::string name_;
  MemoryFileSystem::Bytes written_;
  bool committed_ = false;
};

}  // namespace

void MemoryFileSystem::SetFile(const std::string& name, Bytes contents) {
  // The name is not resolved here, so spellings that differ only in case can stand side by side as
  // separate files.
  files_[name] = std::move(contents);
}

void MemoryFileSystem::SetFile(const std::string& name, std::string_view contents) {
  SetFile(name, Bytes(contents.begin(), contents.end()));
}

void MemoryFileSystem::AddDirectory(const std::string& name) { directories_.insert(name); }

const MemoryFileSystem::Bytes* MemoryFileSystem::File(const std::string& name) const {
  auto it = files_.find(Resolve(name));
  // The pointer leads into the map: adding other files leaves it valid, but SetFile on the same
  // name changes the contents behind it.
  return it == files_.end() ? nullptr : &it->second;
}

std::string MemoryFileSystem::Resolve(const std::string& name) const {
  // The exact spelling has to be tried first; otherwise, with both "A" and "a" stored, asking for
  // "a" would find "A".
  if (files_.count(name) || directories_.count(name)) return name;
  for (const auto& [stored, contents] : files_) {
    if (SameIgnoringCase(stored, name)) return stored;
  }
  for (const std::string& stored : directories_) {
    if (SameIgnoringCase(stored, name)) return stored;
  }
  // An unknown name comes back unchanged, which lets CreateReplacing make a new file under the
  // caller's spelling.
  return name;
}

EntryKind MemoryFileSystem::Kind(const std::string& name) {
  if (name.empty()) return EntryKind::Missing;
  std::string stored = Resolve(name);
  if (files_.count(stored)) return EntryKind::File;
  if (directories_.count(stored)) return EntryKind::Directory;
  return EntryKind::Missing;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(const std::string& name) {
  const Bytes* contents = File(name);
  if (name.empty() || contents == nullptr) return nullptr;
  return std::make_unique<MemoryInputFile>(*contents);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateReplacing(const std::string& name) {
  // Resolving now means that the commit replaces the file under its stored spelling instead of
  // adding a second one beside it.
  if (name.empty() || Kind(name) == EntryKind::Directory) return nullptr;
  return std::make_unique<MemoryOutputFile>(*this, Resolve(name));
}

bool MemoryFileSystem::ListDirectory(std::vector<DirectoryEntry>& entries) {
  // Whatever the caller had in entries is dropped. Directories come first, then files, each group
  // in the order of its container.
  entries.clear();
  for (const std::string& name : directories_) {
    DirectoryEntry entry;
    entry.name = name;
    entry.isDirectory = true;
    entries.push_back(std::move(entry));
  }
  for (const auto& [name, contents] : files_) {
    DirectoryEntry entry;
    entry.name = name;
    entry.size = static_cast<int64_t>(contents.size());
    entries.push_back(std::move(entry));
  }
  return true;
}
