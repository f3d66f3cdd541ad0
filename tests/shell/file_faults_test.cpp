// Every file the program writes, failing part-way through a whole run of the program on
// the test platform (keys only): the data file (S), the type library (S in the type
// library editor) and the settings (at quit). A failed write leaves the old file whole
// and no temporary file beside it, and the operator is told; a write that does not fail
// replaces the file.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/device_type.h"
#include "files/screen_watcher.h"
#include "testing/faulty_file_system.h"
#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"
#include "shell/startup.h"

namespace {

// A file system over one directory whose files fail on demand only under one name, so
// the other files of the run (CONFIG.VLK at quit) are written as usual.
class OneFileFaults : public FileSystem {
 public:
  OneFileFaults(const std::string& root, std::string target)
      : faulty(std::make_unique<PosixFileSystem>(root)), plain_(root), target_(std::move(target)) {}

  EntryKind Kind(const std::string& name) override { return plain_.Kind(name); }
  std::string CurrentDirectory() override { return plain_.CurrentDirectory(); }
  int32_t FreeBytes() override { return plain_.FreeBytes(); }
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override {
    return plain_.OpenForReading(name);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    return name == target_ ? faulty.CreateReplacing(name) : plain_.CreateReplacing(name);
  }
  bool ListDirectory(std::vector<DirectoryEntry>& entries) override {
    return plain_.ListDirectory(entries);
  }

  FaultyFileSystem faulty;

 private:
  PosixFileSystem plain_;
  std::string target_;
};

std::string Record(std::string_view description, uint8_t sizeCode = 13) {
  DeviceType type;
  SetDescription(type, description);
  type.sizeCode = sizeCode;
  type.vccVolts = 5;
  SetPulseWidth(type, 1);
  type.pulseRetries = 10;
  return std::string(reinterpret_cast<const char*>(&type), sizeof type);
}

// One file the program writes, and the run that writes it.
struct Writer {
  const char* name;
  const char* file;
  std::string before;        // the old file
  std::string keys;          // the whole run, ending with Q
  std::string after;         // the file when the write succeeds
  int64_t failAfter;         // a byte count part-way through the file
  int row;                   // where the outcome shows
  const char* success;       // what shows there on success
  const char* failure;       // and on failure
  const char* farewell;      // the run's last line on failure
};

// What A adds: a 16 KiB type.
const std::string kNewType = Record("No Description", 14);

const Writer kWriters[] = {
    // A new 16 KiB type (two records of the image), OLD.BIN typed, saved over.
    {"data file", "OLD.BIN", "old contents", "TA\rFOLD.BIN\rSYq", std::string(16384, '\xFF'),
     8192 + 100, 22, "Last Message : File saved OK.", "Last Message : Error writing file.",
     ""},
    // Two types on file, a third added, saved.
    {"type library", "TYPEFILE.VLK", Record("2764") + Record("27128"), "TAS\x1bq",
     Record("2764") + Record("27128") + kNewType, 50, 24, "Type File saved OK",
     "Error saving Type file", ""},
    // The port changed, then quit.
    {"settings", "CONFIG.VLK", "956\r\n0\r\n\r\n1\r\n", "hq", "888\r\n0\r\n\r\n1\r\n", 5, 0,
     "", "", "the settings could not be written to CONFIG.VLK"},
};

struct Fault {
  const char* name;
  bool partWay;
  bool atCommit;
};

const Fault kFaults[] = {{"none", false, false}, {"part-way", true, false},
                         {"at commit", false, true}};

// True when some screen the operator saw while answering a key showed text on row.
bool Shown(const ScreenWatchingKeyboard& keys, int row, const std::string& text) {
  for (const auto& screen : keys.screens) {
    if (screen[row - 1].find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(FileFaults, AFailedWriteKeepsTheOldFileAndTellsTheOperator) {
  for (const Writer& w : kWriters) {
    for (const Fault& f : kFaults) {
      const std::string label = std::string(w.name) + ", fault " + f.name;
      const bool fails = f.partWay || f.atCommit;
      TempDirectory dir;
      dir.WriteFile(w.file, w.before);
      auto files = std::make_unique<OneFileFaults>(dir.Path(), w.file);
      files->faulty.writeFailsAfter = f.partWay ? w.failAfter : -1;
      files->faulty.failCommit = f.atCommit;
      TestPlatform t(std::move(files));
      ScreenWatchingKeyboard keys(t);
      t.keyboard.Type(w.keys);
      Context ctx = WatchedContext(t, keys);

      RunOutcome outcome = RunVelkor(ctx, {});

      EXPECT_EQ(outcome.exitCode, 0) << label;
      EXPECT_EQ(t.keyboard.Pending(), 0u) << label;
      EXPECT_FALSE(t.keyboard.Exhausted()) << label;
      EXPECT_TRUE(dir.ReadFile(w.file) == (fails ? w.before : w.after)) << label;
      EXPECT_EQ(dir.Names(), (std::set<std::string>{w.file, "CONFIG.VLK"})) << label;
      if (w.row != 0) {
        EXPECT_TRUE(Shown(keys, w.row, fails ? w.failure : w.success)) << label;
        EXPECT_FALSE(Shown(keys, w.row, fails ? w.success : w.failure)) << label;
      }
      EXPECT_EQ(outcome.farewell, fails ? w.farewell : "") << label;
    }
  }
}

}  // namespace
