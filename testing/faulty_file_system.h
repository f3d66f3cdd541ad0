// A FileSystem for tests that wraps another one and fails on demand: opening, reading
// after a number of bytes, creating, writing after a number of bytes, committing,
// listing, and a free space to order; a failed write may be made to report
// the old file damaged. Everything not made to fail passes through.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file_system.h"

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(std::unique_ptr<FileSystem> inner) : inner_(std::move(inner)) {}

  // What to fail; all off by default.
  bool failOpen = false;
  bool failCreate = false;
  bool failCommit = false;
  bool failListing = false;
  // A failed write or commit reports that the old file could not be put back.
  bool damageOnFailure = false;
  // A read or write that would go past this many bytes of one file fails (the bytes
  // before the limit still move). Negative: never.
  int64_t readFailsAfter = -1;
  int64_t writeFailsAfter = -1;
  // Replaces the inner file system's free space when set.
  std::optional<int32_t> freeBytes;

  EntryKind Kind(const std::string& name) override { return inner_->Kind(name); }
  FileIdentity Identify(const std::string& name) override { return inner_->Identify(name); }
  std::string CurrentDirectory() override { return inner_->CurrentDirectory(); }
  int32_t FreeBytes() override { return freeBytes ? *freeBytes : inner_->FreeBytes(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  bool ListDirectory(std::vector<DirectoryEntry>& entries) override;

 private:
  std::unique_ptr<FileSystem> inner_;
};
