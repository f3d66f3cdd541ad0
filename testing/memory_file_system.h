// MemoryFileSystem: a flat directory held in memory, for tests and fuzzers. Files are
// byte vectors by name; a name finds its file by its exact spelling, or else by the
// first name in byte order that differs only in the case of the ASCII letters, as the
// real file system's names do. Output files replace their target only on Commit, and
// an uncommitted file is discarded, as with the real one. Reading works on a copy
// taken at the open, so a file replaced meanwhile does not change under its reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

class MemoryFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<uint8_t>;

  // Puts a file in place at once under exactly this spelling, replacing any file of it.
  void SetFile(const std::string& name, Bytes contents);
  void SetFile(const std::string& name, std::string_view contents);
  // A subdirectory: it shows in the listing and Kind, and cannot be opened or replaced.
  void AddDirectory(const std::string& name);
  // The file's contents; nullptr when there is no such file.
  const Bytes* File(const std::string& name) const;
  const std::map<std::string, Bytes>& Files() const { return files_; }

  int32_t freeBytes = 1000000;
  std::string currentDirectory = "/velkor";

  EntryKind Kind(const std::string& name) override;
  std::string CurrentDirectory() override { return currentDirectory; }
  int32_t FreeBytes() override { return freeBytes; }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  bool ListDirectory(std::vector<DirectoryEntry>& entries) override;

 private:
  // The stored spelling a name stands for: its own when nothing of that name exists.
  std::string Resolve(const std::string& name) const;

  std::map<std::string, Bytes> files_;
  std::set<std::string> directories_;
};
