// The file system as the program sees it. Names are as the program holds them
// (possibly upper-cased, with backslashes); the implementation resolves them to the
// paths a Linux user means.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class EntryKind { Missing, File, Directory, Other };

struct DirectoryEntry {
  std::string name;
  int64_t size = 0;
  bool isDirectory = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // local time
};

// What a named file is, to tell whether another program has changed it: the file itself
// (device and inode, new for a file saved by replacing), its size and its modification
// time; or that there is none.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to count bytes; returns how many came (0 at the end) or -1 on failure.
  virtual int Read(uint8_t* into, int count) = 0;
  // Moves the read position past a hole that starts there (a stretch the file system
  // does not store, which reads as zero bytes), to the next stored data or to the end.
  // Does nothing where there is no hole or the file system cannot tell.
  virtual void SkipHole() {}
  // The file's size in bytes when the file system knows it without reading (a regular
  // file); nothing otherwise, and the bytes must be counted.
  virtual std::optional<int64_t> Size() { return std::nullopt; }
};

// A file being written. Until Commit succeeds the old file of that name keeps its
// contents (a file rewritten in place gets its old bytes back after a failure), and
// an uncommitted file is discarded.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const uint8_t* from, int count) = 0;
  // Makes the written bytes the file's contents, replacing the old ones whole.
  virtual bool Commit() = 0;
  // After a failed Write or Commit: true when the old contents could not be put back.
  virtual bool Damaged() const { return false; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual EntryKind Kind(const std::string& name) = 0;
  // What the named file (through its links) is now; a file system that cannot tell
  // answers that there is none, every time.
  virtual FileIdentity Identify(const std::string& name) {
    (void)name;
    return {};
  }
  // Full name of the current directory.
  virtual std::string CurrentDirectory() = 0;
  // Free bytes of the drive holding the current directory, saturated at 2147483647;
  // -1 when it cannot be learned.
  virtual int32_t FreeBytes() = 0;
  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name) = 0;
  // nullptr when the file cannot be created, or when the name is not a regular file
  // (through its links) or nothing; then nothing has been changed.
  virtual std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) = 0;
  // Every entry of the current directory in the file system's order; false on failure.
  virtual bool ListDirectory(std::vector<DirectoryEntry>& entries) = 0;
  // Removes the temporaries that earlier runs left in the current directory.
  virtual void RemoveStaleTemporaries() {}
};
