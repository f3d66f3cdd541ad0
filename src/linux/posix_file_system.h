// The FileSystem on Linux. Names go through the name resolver; relative names start
// from the root given at construction, or from the process's current directory (asked
// afresh at every call) when the root is empty.
//
// - Kind follows symbolic links: a link to a file is a file.
// - CreateReplacing follows the name's links to the regular file (or nothing) it ends
//   at, and refuses anything else; it saves atomically through a temporary
//   `.velkor-HOST-PID-N.tmp` beside the target wherever the new file can keep the old
//   one's identity, and in place otherwise (posix_save.h). A new file gets mode 0666
//   less the umask. Before a temporary is made, those that dead processes of this
//   host left in that directory are removed.
// - RemoveStaleTemporaries does the same sweep in the current directory, counting
//   this process's own id as dead too (it is meant for start-up).
// - ListDirectory gives every entry of the directory in readdir order, hidden ones and
//   subdirectories included, but not "." and "..". A directory's size is 0; times are
//   local.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root = std::string()) : root_(std::move(root)) {}

  EntryKind Kind(const std::string& name) override;
  FileIdentity Identify(const std::string& name) override;
  std::string CurrentDirectory() override;
  int32_t FreeBytes() override;
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  bool ListDirectory(std::vector<DirectoryEntry>& entries) override;
  void RemoveStaleTemporaries() override;

  // The Linux path a program name stands for.
  std::string Resolve(const std::string& name) const;

 private:
  std::string root_;
};

// Free bytes from a count of available blocks and their size, saturated at 2147483647.
int32_t SaturatedFreeBytes(uint64_t availableBlocks, uint64_t blockSize);
