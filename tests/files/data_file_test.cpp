// Loading and saving raw data files: lengths, refusals, overwrite questions and failed
// writes, on the test platform over a temporary directory or a file system that fails.
#include "files/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/screen_watcher.h"
#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"
#include "screen/screen_primitives.h"
#include "testing/faulty_file_system.h"
#include "testing/test_platform.h"

namespace {

// The byte a test image holds at an address; differs from block to block.
uint8_t Pattern(int64_t address) { return static_cast<uint8_t>(address * 7 + address / 8192); }

// Address 8192 holds 1 where address 0 holds 0: 8192 * 7 is a multiple of 256, so only the block
// term of Pattern tells one block from the next. A block loaded or saved in another's place
// therefore shows up in a comparison.
std::string Image(int64_t length) {
  std::string bytes(static_cast<size_t>(length), '\0');
  for (int64_t k = 0; k < length; ++k) bytes[k] = static_cast<char>(Pattern(k));
  return bytes;
}

// A 32 KiB device selected, IMAGE.BIN as the data file, files in a temp directory.
class DataFileTest : public ::testing::Test {
 protected:
  // The initialisers run in the order the members are declared: the directory must exist before
  // its path is handed to the file system, and faulty must be set before t takes ownership of it.
  // The raw pointer stays behind so that a test can set failures and free space while the platform
  // uses the same object.
  DataFileTest()
      : faulty(new FaultyFileSystem(std::make_unique<PosixFileSystem>(dir.Path()))),
        t(std::unique_ptr<FileSystem>(faulty)),
        watcher(t),
        ctx(WatchedContext(t, watcher)) {
    t.StartUpState();
    SelectDevice(15);
    t.state.dataFileName = "IMAGE.BIN";
    t.state.lastMessage = "previous";
    // Far above the device's size plus 1000 that a load or save asks for, so a test meets the
    // space check only when it lowers this.
    faulty->freeBytes = 100000000;
  }

  // Makes entry 1 the whole library and selects it through the program's own SelectDeviceType. The
  // size code is a power of two: 13 stands for 8192 bytes, 15 for 32768.
  void SelectDevice(uint8_t sizeCode) {
    t.state.TypeLibrary[1].sizeCode = sizeCode;
    t.state.typeCount = 1;
    SelectDeviceType(t.ctx, 1);
  }
  // The buffer is a row of separately held blocks, so an address splits into a block number and an
  // offset. The address must be below BufferCapacity, as nothing here checks it.
  uint8_t At(int64_t address) const {
    return (*t.state.DataBuffer[address / kBlockSize])[address % kBlockSize];
  }
  // Whether the first imageLength addresses hold the test image and the rest of the
  // buffer 0xFF.
  ::testing::AssertionResult HoldsImage(int64_t imageLength) const {
    // The walk covers the buffer's whole capacity, not just the device, so stray bytes above the
    // image are found too. It stops at the first wrong address to keep the failure message short.
    int64_t capacity = BufferCapacity(t.state);
    for (int64_t p = 0; p < capacity; ++p) {
      uint8_t expected = p < imageLength ? Pattern(p) : 0xFF;
      if (At(p) != expected) return ::testing::AssertionFailure() << "address " << p;
    }
    return ::testing::AssertionSuccess();
  }
  // lastBlock is the index of the last block, not a count, hence the <=: 63 means 64 blocks.
  void FillWith(uint8_t value) {
    for (int i = 0; i <= t.state.lastBlock; ++i) t.state.DataBuffer[i]->fill(value);
  }

  // Declared first so that it is destroyed last: the platform and its file system go before the
  // directory they work in.
  TempDirectory dir;
  FaultyFileSystem* faulty;  // owned by t
  TestPlatform t;
  ScreenWatchingKeyboard watcher;
  Context ctx;
};

TEST_F(DataFileTest, LoadsFilesOfAnyLengthFromAddressZero) {
  struct Case {
    int64_t fileLength;
    int64_t loaded;
  };
  // The buffer, not the 32768-byte device, sets the limit: 65536 bytes load whole, while 600000
  // are cut to the 524288 the buffer holds and still count as a success. An empty file loads too
  // and leaves the buffer blank.
  const Case cases[] = {
      {0, 0}, {10000, 10000}, {8192, 8192}, {65536, 65536}, {600000, 524288},
  };
  for (const auto& c : cases) {
    // The name on disk is in lower case while the data file name is IMAGE.BIN, so each case also
    // relies on the lookup ignoring case.
    dir.WriteFile("image.bin", Image(c.fileLength));
    // With zeros in place beforehand, the 0xFF expected above the image must come from this load
    // and cannot be left over from the previous case.
    FillWith(0x00);
    t.tone.beeps = 0;
    t.keyboard.Type("y");
    EXPECT_TRUE(LoadDataFile(ctx, true)) << c.fileLength;
    EXPECT_TRUE(HoldsImage(c.loaded)) << c.fileLength;
    EXPECT_EQ(t.state.lastMessage, "File loaded OK.");
    EXPECT_EQ(t.tone.beeps, 1);
    // By now the result has replaced the question as the last message, so the question is read
    // from what the watcher saw. The 59 characters are the 15 of the label and the 44 of the
    // question.
    EXPECT_EQ(watcher.LastRow(22).substr(4, 59),
              "Last Message : Load the file using current options, (Y/N) ?");
    EXPECT_EQ(t.Row(kMessageRow), std::string(80, ' '));
  }
}

TEST_F(DataFileTest, LoadAtStartUpAsksNothingAndBeepsOnlyOnFailure) {
  dir.WriteFile("IMAGE.BIN", Image(100));
  EXPECT_TRUE(LoadDataFile(ctx, false));
  EXPECT_EQ(t.tone.beeps, 0);
  EXPECT_EQ(t.keyboard.Pending(), 0u);
  // No key was typed, so an empty queue alone would not show that a question was asked; this tells
  // whether a key was wanted and missing.
  EXPECT_FALSE(t.keyboard.Exhausted());
  faulty->failOpen = true;
  EXPECT_FALSE(LoadDataFile(ctx, false));
  EXPECT_EQ(t.state.lastMessage, "Error opening file");
  // The count was not reset in between: the successful load left it at 0, so this beep belongs to
  // the failure.
  EXPECT_EQ(t.tone.beeps, 1);
}

TEST_F(DataFileTest, LoadRefusals) {
  dir.WriteFile("IMAGE.BIN", Image(100));
  dir.MakeDirectory("Roms");
  const int32_t device = 32768;
  struct Case {
    const char* name;
    std::string dataFileName;
    int16_t deviceIndex;
    // The room asked for follows from the device's size, not from the 100-byte file: 32768 + 1000
    // passes and one byte less is refused. -1 stands for unknown space and is refused as well.
    int32_t freeBytes;
    std::string keys;
    bool failOpen;
    // Bytes that can be read before the file system reports a failure; -1 sets no failure.
    int64_t readFailsAfter;
    bool result;
    const char* message;
    OutcomeKind what;
    int beeps;
    int64_t loaded;  // -1: the buffer as it was (all 0x00)
  };
  using K = OutcomeKind;
  // The cases follow the load's stages. Refusals before the question and a declined question are
  // silent and leave the buffer alone. After a yes the outcome beeps once and the buffer has been
  // blanked, even when the file cannot be opened: "unreadable" expects 0 bytes of image and 0xFF
  // throughout. The arrow key is a zero byte and a scan code, so its string is built with an
  // explicit length; the zero would otherwise end it.
  const Case cases[] = {
      {"no name", "", 1, device + 1000, "", false, -1, false,
       "No filename or device selected.", K::NoFileOrDevice, 0, -1},
      {"no device", "IMAGE.BIN", 0, device + 1000, "", false, -1, false,
       "No filename or device selected.", K::NoFileOrDevice, 0, -1},
      {"one byte short", "IMAGE.BIN", 1, device + 999, "", false, -1, false,
       "Not enough disk space.", K::NotEnoughSpace, 0, -1},
      {"space unknown", "IMAGE.BIN", 1, -1, "", false, -1, false,
       "Not enough disk space.", K::NotEnoughSpace, 0, -1},
      {"just enough", "IMAGE.BIN", 1, device + 1000, "y", false, -1, true,
       "File loaded OK.", K::Done, 1, 100},
      {"missing", "OTHER.BIN", 1, device + 1000, "", false, -1, false,
       "Filename not found.", K::FileNotFound, 0, -1},
      {"directory", "ROMS", 1, device + 1000, "", false, -1, false,
       "Filename not found.", K::FileNotFound, 0, -1},
      {"declined", "IMAGE.BIN", 1, device + 1000, "n", false, -1, false, "", K::Declined, 0, -1},
      {"declined by arrow", "IMAGE.BIN", 1, device + 1000, std::string("\0\x48", 2), false, -1,
       false, "", K::Declined, 0, -1},
      {"unreadable", "IMAGE.BIN", 1, device + 1000, "y", true, -1, false,
       "Error opening file", K::FileOpenFailed, 1, 0},
      {"read fails part-way", "IMAGE.BIN", 1, device + 1000, "y", false, 50, false,
       "Error reading file.", K::FileReadFailed, 1, 50},
  };
  for (const auto& c : cases) {
    FillWith(0x00);
    t.tone.beeps = 0;
    t.state.lastMessage = "previous";
    t.state.dataFileName = c.dataFileName;
    t.state.deviceIndex = c.deviceIndex;
    faulty->freeBytes = c.freeBytes;
    faulty->failOpen = c.failOpen;
    faulty->readFailsAfter = c.readFailsAfter;
    t.keyboard.Type(c.keys);
    EXPECT_EQ(LoadDataFile(ctx, true), c.result) << c.name;
    EXPECT_EQ(t.state.lastMessage, c.message) << c.name;
    EXPECT_EQ(t.state.lastOutcome.what, c.what) << c.name;
    EXPECT_EQ(t.tone.beeps, c.beeps) << c.name;
    // One byte per block is enough here: a load that got past the question would have blanked the
    // blocks above the 100-byte image to 0xFF.
    if (c.loaded < 0) {
      for (int i = 0; i <= t.state.lastBlock; ++i)
        EXPECT_EQ((*t.state.DataBuffer[i])[0], 0x00) << c.name << " block " << i;
    } else {
      // Part of the image read before the failure stays; the rest is blank.
      EXPECT_TRUE(HoldsImage(c.loaded)) << c.name;
    }
    EXPECT_EQ(t.keyboard.Pending(), 0u) << c.name;  // an arrow is used up whole
    EXPECT_EQ(t.state.dataFileName, c.dataFileName);
  }
}

TEST_F(DataFileTest, SaveWritesTheDeviceBytesInWholeRecords) {
  struct Case {
    uint8_t sizeCode;
    uint8_t lastBlock;
    int64_t written;
  };
  // The smaller of device and buffer decides the length. Size code 19 is a 524288-byte device, but
  // with lastBlock 31 the buffer has 32 blocks of 8192 bytes, so 262144 are written.
  const Case cases[] = {{13, 63, 8192}, {15, 63, 32768}, {19, 63, 524288}, {19, 31, 262144}};
  for (const auto& c : cases) {
    TempDirectory out;
    FaultyFileSystem* files = new FaultyFileSystem(std::make_unique<PosixFileSystem>(out.Path()));
    TestPlatform p{std::unique_ptr<FileSystem>(files)};
    p.StartUpState();
    // Must be set before AllocateBuffer, which builds the buffer from it. This is why each case
    // has a platform of its own instead of the fixture's.
    p.state.lastBlock = c.lastBlock;
    AllocateBuffer(p.state);
    p.state.TypeLibrary[1].sizeCode = c.sizeCode;
    p.state.typeCount = 1;
    SelectDeviceType(p.ctx, 1);
    for (int64_t a = 0; a < BufferCapacity(p.state); ++a)
      (*p.state.DataBuffer[a / kBlockSize])[a % kBlockSize] = Pattern(a);
    p.state.dataFileName = "NEW.BIN";
    files->freeBytes = INT32_MAX;
    // The directory is new and empty, so there is no overwrite question, no key is typed, and the
    // single beep is the result's.
    EXPECT_TRUE(SaveDataFile(p.ctx));
    EXPECT_EQ(p.state.lastMessage, "File saved OK.");
    EXPECT_EQ(p.tone.beeps, 1);
    EXPECT_EQ(out.ReadFile("NEW.BIN"), Image(c.written)) << int(c.sizeCode);
    // A single name shows that the save left no temporary file beside the result.
    EXPECT_EQ(out.Names().size(), 1u);
  }
}

// Notes the message row each time the screen is shown.
class MessageShownKeyboard : public ScreenWatchingKeyboard {
 public:
  explicit MessageShownKeyboard(TestPlatform& platform)
      : ScreenWatchingKeyboard(platform), platform_(platform) {}
  // Records the row at the moment of showing, because the wait message is gone again by the time
  // the load or save returns.
  void ShowScreen() override { shown.push_back(platform_.Row(kMessageRow)); }
  // Looks for the text anywhere in a recorded row, so neither its position nor the padding
  // matters.
  bool Showed(const std::string& message) const {
    for (const std::string& row : shown) {
      if (row.find(message) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> shown;

 private:
  TestPlatform& platform_;
};

// A load or a save may take a while: its message is on the screen before it begins.
TEST_F(DataFileTest, LoadAndSaveShowTheirWaitBeforeTheyBegin) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: save the buffer
    const char* message;
  };
  // The HEX file holds one data record, the byte 12 at address 0, then the end record. Its
  // checksum ED brings the sum 01 + 00 + 00 + 00 + 12 = 13 (hex) up to 100. SAVED.BIN does not
  // exist yet, so the save asks nothing.
  const Case cases[] = {
      {"IMAGE.BIN", "\x12\x34", "Loading file. Please wait..."},
      {"IMAGE.HEX", ":0100000012ED\n:00000001FF\n", "Loading file. Please wait..."},
      {"SAVED.BIN", nullptr, "Saving file. Please wait..."},
  };
  for (const Case& c : cases) {
    MessageShownKeyboard shown(t);
    // A context around this keyboard, so that the screens shown during the call reach it and not
    // the fixture's watcher.
    Context shownCtx = WatchedContext(t, shown);
    t.state.dataFileName = c.name;
    if (c.contents != nullptr) {
      dir.WriteFile(c.name, c.contents);
      EXPECT_TRUE(LoadDataFile(shownCtx, false)) << c.name;
    } else {
      EXPECT_TRUE(SaveDataFile(shownCtx)) << c.name;
    }
    EXPECT_TRUE(shown.Showed(c.message)) << c.name;
    EXPECT_EQ(t.Row(kMessageRow), std::string(80, ' ')) << c.name;
  }
}

TEST_F(DataFileTest, LongerFileLoadsAboveTheDeviceAndSavesOnlyTheDevice) {
  dir.WriteFile("IMAGE.BIN", Image(65536));
  t.keyboard.Type("Y");
  ASSERT_TRUE(LoadDataFile(ctx, true));
  EXPECT_TRUE(HoldsImage(65536));
  t.keyboard.Type("Y");
  ASSERT_TRUE(SaveDataFile(ctx));
  // The question's 38 characters start at index 20 of the 80-column row.
  EXPECT_EQ(watcher.LastRow(kMessageRow).find("File already exists, Overwrite (Y/N) ?"), 20u);
  // The 65536-byte file shrinks to the device's 32768 bytes: saving replaces the old contents and
  // leaves no tail of them.
  EXPECT_EQ(dir.ReadFile("IMAGE.BIN"), Image(32768));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"IMAGE.BIN"});
}

TEST_F(DataFileTest, SaveIntoAMixedCaseDirectoryKeepsTheNewName) {
  dir.MakeDirectory("Roms");
  // The directory part finds the existing Roms whatever its case, with a backslash as separator,
  // and the new file takes its name as given.
  t.state.dataFileName = "ROMS\\OUT.BIN";
  EXPECT_TRUE(SaveDataFile(ctx));
  EXPECT_EQ(dir.Names("Roms"), std::set<std::string>{"OUT.BIN"});
}

TEST_F(DataFileTest, SaveRefusalsAndFailuresLeaveTheOldFile) {
  const int32_t device = 32768;
  const std::string old = "old contents";
  struct Case {
    const char* name;
    std::string dataFileName;
    int16_t deviceIndex;
    int32_t freeBytes;
    std::string keys;
    bool failCreate;
    int64_t writeFailsAfter;
    bool failCommit;
    bool result;
    const char* message;
    OutcomeKind what;
    // Refusals before the question beep once, and so does the question itself. An error after a
    // yes therefore makes 2: the question's beep and the error's.
    int beeps;
  };
  using K = OutcomeKind;
  // A declined save keeps the previous message, where a declined load empties it. A failed commit
  // must end just like a failed write, since the new bytes count as saved only once the commit
  // succeeds.
  const Case cases[] = {
      {"no name", "", 1, device + 1000, "", false, -1, false, false,
       "No filename or device selected.", K::NoFileOrDevice, 1},
      {"no device", "IMAGE.BIN", 0, device + 1000, "", false, -1, false, false,
       "No filename or device selected.", K::NoFileOrDevice, 1},
      {"one byte short", "IMAGE.BIN", 1, device + 999, "", false, -1, false, false,
       "Not enough disk space.", K::NotEnoughSpace, 1},
      {"declined", "IMAGE.BIN", 1, device + 1000, "n", false, -1, false, false, "previous",
       K::Declined, 1},
      {"declined by arrow", "IMAGE.BIN", 1, device + 1000, std::string("\0\x50", 2), false, -1,
       false, false, "previous", K::Declined, 1},
      {"cannot create", "IMAGE.BIN", 1, device + 1000, "y", true, -1, false, false,
       "Error opening filename.", K::FileOpenFailed, 2},
      {"write fails part-way", "IMAGE.BIN", 1, device + 1000, "y", false, 10000, false, false,
       "Error writing file.", K::FileWriteFailed, 2},
      {"commit fails", "IMAGE.BIN", 1, device + 1000, "y", false, -1, true, false,
       "Error writing file.", K::FileWriteFailed, 2},
  };
  for (const auto& c : cases) {
    // The old file is put in place for every case, so that saves reaching that stage have
    // something to ask about and something to lose.
    dir.WriteFile("image.bin", old);
    t.tone.beeps = 0;
    t.state.lastMessage = "previous";
    t.state.dataFileName = c.dataFileName;
    t.state.deviceIndex = c.deviceIndex;
    faulty->freeBytes = c.freeBytes;
    faulty->failCreate = c.failCreate;
    faulty->writeFailsAfter = c.writeFailsAfter;
    faulty->failCommit = c.failCommit;
    t.keyboard.Type(c.keys);
    EXPECT_EQ(SaveDataFile(ctx), c.result) << c.name;
    EXPECT_EQ(t.state.lastMessage, c.message) << c.name;
    EXPECT_EQ(t.state.lastOutcome.what, c.what) << c.name;
    EXPECT_EQ(t.tone.beeps, c.beeps) << c.name;
    EXPECT_EQ(dir.ReadFile("image.bin"), old) << c.name;
    // Also catches a partly written file left under another name.
    EXPECT_EQ(dir.Names(), std::set<std::string>{"image.bin"}) << c.name;
    // Only a failed create leaves the question standing, as nothing clears it there.
    bool questionStays = c.failCreate;
    // "Overwrite" is 21 characters into a question that starts at index 20, hence 41.
    EXPECT_EQ(t.Row(kMessageRow).find("Overwrite"), questionStays ? 41u : std::string::npos)
        << c.name;
    EXPECT_EQ(t.keyboard.Pending(), 0u) << c.name;
  }
}

TEST_F(DataFileTest, OverwriteAcceptedReplacesTheFile) {
  dir.WriteFile("Image.Bin", "old contents");
  // The old file's size earns no credit: the room needed is the device's 32768 bytes plus 1000, as
  // for a new file.
  faulty->freeBytes = 32768 + 1000;  // just enough room
  for (int64_t a = 0; a < 32768; ++a) {
    (*t.state.DataBuffer[a / kBlockSize])[a % kBlockSize] = Pattern(a);
  }
  t.keyboard.Type("y");
  EXPECT_TRUE(SaveDataFile(ctx));
  EXPECT_EQ(t.state.lastMessage, "File saved OK.");
  // One beep for the question and one for the result.
  EXPECT_EQ(t.tone.beeps, 2);
  EXPECT_EQ(dir.ReadFile("Image.Bin"), Image(32768));
  // The file keeps the spelling it had on disk, not the IMAGE.BIN it was saved under.
  EXPECT_EQ(dir.Names(), std::set<std::string>{"Image.Bin"});
}

TEST_F(DataFileTest, FailedWriteOverAHardLinkedFileSaysWhetherTheOldBytesCameBack) {
  // A hard-linked file is rewritten in place; its old bytes are put back after a failure,
  // and the save says so when even that failed.
  struct Case {
    const char* name;
    int64_t writeFailsAfter;
    bool failCommit;
    // Makes the file system report that the old bytes could not be put back; it changes the
    // message and the outcome, not the file.
    bool damage;
    const char* message;
  };
  const Case cases[] = {
      {"write fails part-way", 10000, false, false, "Error writing file."},
      {"commit fails", -1, true, false, "Error writing file."},
      {"write fails, old bytes not restored", 10000, false, true,
       "Error writing file. File damaged."},
      {"commit fails, old bytes not restored", -1, true, true,
       "Error writing file. File damaged."},
  };
  // Longer than the 10000 bytes written before the failure and shorter than the 32768-byte device,
  // so both the overwritten start and the length have to be restored.
  const std::string old(20000, 'o');
  for (const auto& c : cases) {
    TempDirectory fresh;
    fresh.WriteFile("IMAGE.BIN", old);
    fresh.MakeDirectory("other");
    // The second name sits in a subdirectory, so the listing of the top directory still shows
    // whether the save left anything behind.
    ASSERT_EQ(link(fresh.PathOf("IMAGE.BIN").c_str(), fresh.PathOf("other/ALIAS.BIN").c_str()), 0);
    auto* files = new FaultyFileSystem(std::make_unique<PosixFileSystem>(fresh.Path()));
    TestPlatform p{std::unique_ptr<FileSystem>(files)};
    p.StartUpState();
    p.state.TypeLibrary[1].sizeCode = 15;
    p.state.typeCount = 1;
    SelectDeviceType(p.ctx, 1);
    p.state.dataFileName = "IMAGE.BIN";
    files->freeBytes = INT32_MAX;
    files->writeFailsAfter = c.writeFailsAfter;
    files->failCommit = c.failCommit;
    files->damageOnFailure = c.damage;
    p.keyboard.Type("Y");
    EXPECT_FALSE(SaveDataFile(p.ctx)) << c.name;
    EXPECT_EQ(p.state.lastMessage, c.message) << c.name;
    EXPECT_EQ(p.state.lastOutcome.what,
              c.damage ? OutcomeKind::FileDamaged : OutcomeKind::FileWriteFailed)
        << c.name;
    EXPECT_EQ(p.tone.beeps, 2) << c.name;
    // The real file was put back either way: only the fake claims otherwise.
    EXPECT_EQ(fresh.ReadFile("IMAGE.BIN"), old) << c.name;
    // Both names lead to the same bytes, so the alias must show the old contents as well.
    EXPECT_EQ(fresh.ReadFile("other/ALIAS.BIN"), old) << c.name;
    EXPECT_EQ(fresh.Names(), (std::set<std::string>{"IMAGE.BIN", "other"})) << c.name;
  }
}

}  // namespace
