// The failing wrappers around the inner file system's files.
#include "testing/faulty_file_system.h"

#include <algorithm>

namespace {

// Reads through until the byte limit, then fails.
class FaultyInputFile : public InputFile {
 public:
  FaultyInputFile(std::unique_ptr<InputFile> inner, int64_t failAfter)
      : inner_(std::move(inner)), failAfter_(failAfter) {}

  // A call that crosses the limit still moves the bytes up to it. With a limit of 10 and reads of
  // 8, the first returns 8, and the second puts 2 bytes in the buffer and returns -1. A short
  // count from the inner file, as at its end, is passed on.
  int Read(uint8_t* into, int count) override {
    if (failAfter_ < 0) return inner_->Read(into, count);
    int64_t room = failAfter_ - done_;
    // With no room left the inner file is not asked, so a limit of 0 fails the first read of one
    // byte or more.
    int allowed = static_cast<int>(std::min<int64_t>(count, std::max<int64_t>(room, 0)));
    int got = allowed > 0 ? inner_->Read(into, allowed) : 0;
    // An inner error goes out before the sum below, so a negative result cannot lower done_.
    if (got < 0) return got;
    done_ += got;
    // The file had more to give than the limit lets through: fail.
    if (got == allowed && allowed < count) return -1;
    return got;
  }

 private:
  std::unique_ptr<InputFile> inner_;
  int64_t failAfter_;
  int64_t done_ = 0;
};

// Writes through until the byte limit, then fails; the commit may fail too.
class FaultyOutputFile : public OutputFile {
 public:
  FaultyOutputFile(std::unique_ptr<OutputFile> inner, int64_t failAfter, bool failCommit,
                   bool damage)
      : inner_(std::move(inner)), failAfter_(failAfter), failCommit_(failCommit),
        damage_(damage) {}

  bool Write(const uint8_t* from, int count) override {
    if (failAfter_ < 0) return Note(inner_->Write(from, count));
    int64_t room = std::max<int64_t>(failAfter_ - done_, 0);
    int allowed = static_cast<int>(std::min<int64_t>(count, room));
    // If the inner file itself refuses, done_ stays as it was.
    if (allowed > 0 && !inner_->Write(from, allowed)) return Note(false);
    done_ += allowed;
    return Note(allowed == count);
  }

  // A forced failure stops before the inner Commit, so the inner file stays uncommitted.
  bool Commit() override { return Note(!failCommit_ && inner_->Commit()); }
  bool Damaged() const override { return inner_->Damaged() || (damage_ && failed_); }

 private:
  std::unique_ptr<OutputFile> inner_;
  int64_t failAfter_;
  // Write and Commit pass their results through here; failed_ stays set after the first failure,
  // which Damaged relies on.
  bool Note(bool ok) {
    if (!ok) failed_ = true;
    return ok;
  }

  bool failCommit_;
  bool damage_;
  bool failed_ = false;
  int64_t done_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> FaultyFileSystem::OpenForReading(const std::string& name) {
  if (failOpen) return nullptr;
  auto file = inner_->OpenForReading(name);
  if (!file) return nullptr;
  // The limit is copied at the open, so a later change of readFailsAfter reaches only files opened
  // afterwards, and each file counts its bytes from zero.
  return std::make_unique<FaultyInputFile>(std::move(file), readFailsAfter);
}

std::unique_ptr<OutputFile> FaultyFileSystem::CreateReplacing(const std::string& name) {
  if (failCreate) return nullptr;
  auto file = inner_->CreateReplacing(name);
  if (!file) return nullptr;
  return std::make_unique<FaultyOutputFile>(std::move(file), writeFailsAfter, failCommit,
                                            damageOnFailure);
}

bool FaultyFileSystem::ListDirectory(std::vector<DirectoryEntry>& entries) {
  if (failListing) {
    // A failed listing also drops whatever the caller had in entries.
    entries.clear();
    return false;
  }
  return inner_->ListDirectory(entries);
}
