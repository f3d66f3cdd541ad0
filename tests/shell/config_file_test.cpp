// CONFIG.VLK read at start and written back at the end: a table of contents against the
// settings and the file written, in a temporary directory or a failing file system.
#include "shell/config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

#include "devicetypes/type_library.h"
#include "testing/faulty_file_system.h"
#include "linux/posix_file_system.h"
#include "platform/run_in_child.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"

namespace {

// What the first buffer byte tells after a load: 0x00 is the fill laid down before it, so nothing
// was written; 0xFF means the buffer was blanked; 'D' is the first letter of the data file's
// "DATA".
constexpr uint8_t kUntouched = 0x00, kBlank = 0xFF, kLoaded = 'D';

struct ConfigCase {
  const char* name;
  std::optional<std::string> contents;  // nothing: no CONFIG.VLK
  uint16_t portBase;
  int16_t deviceIndex;
  std::string dataFileName;
  bool idCheck;
  uint8_t firstByte;  // of the buffer afterwards
  std::string lastMessage;
  std::string writtenBack;
  // The name the file has before the load and must still have after the save. Just the lower-case
  // row overrides it.
  const char* fileOnDisk = "CONFIG.VLK";
};

// Longer than the 255 characters that are kept of a file name.
const std::string kLongName(300, 'N');

// Each line falls back alone. A port that is no number or does not fit gives 888 (0x378), a bad
// index gives 0 and a bad id check gives off, while the other lines still count. An empty file
// differs from a missing one: its port is 0, not 888. Index 12 is a valid number but beyond the
// ten types, so it resets the index and the id check too and leaves the buffer untouched, whereas
// 99999 is refused as a number and the id check survives. With no name the buffer is blanked; with
// a name a load is tried.
const ConfigCase kCases[] = {
    {"no file", std::nullopt, 0x378, 0, "", false, kUntouched, "", "888\r\n0\r\n\r\n0\r\n"},
    {"everything", "956\r\n3\r\nROMS\\IMAGE.BIN\r\n1\r\n", 0x3BC, 3, "ROMS\\IMAGE.BIN", true,
     kLoaded, "File loaded OK.", "956\r\n3\r\nROMS\\IMAGE.BIN\r\n1\r\n"},
    {"lower-case file", "956\r\n3\r\nROMS\\IMAGE.BIN\r\n1\r\n", 0x3BC, 3, "ROMS\\IMAGE.BIN",
     true, kLoaded, "File loaded OK.", "956\r\n3\r\nROMS\\IMAGE.BIN\r\n1\r\n", "config.vlk"},
    {"id check 5", "888\r\n1\r\n\r\n5\r\n", 0x378, 1, "", true, kBlank, "",
     "888\r\n1\r\n\r\n1\r\n"},
    {"index beyond the library", "632\r\n12\r\nROMS\\IMAGE.BIN\r\n1\r\n", 0x278, 0,
     "ROMS\\IMAGE.BIN", false, kUntouched, "", "632\r\n0\r\nROMS\\IMAGE.BIN\r\n0\r\n"},
    {"last index", "888\r\n10\r\n\r\n0\r\n", 0x378, 10, "", false, kBlank, "",
     "888\r\n10\r\n\r\n0\r\n"},
    {"odd port", "1000\r\n0\r\n\r\n0\r\n", 1000, 0, "", false, kBlank, "",
     "1000\r\n0\r\n\r\n0\r\n"},
    {"index 0 with a name", "888\r\n0\r\nROMS\\IMAGE.BIN\r\n1\r\n", 0x378, 0, "ROMS\\IMAGE.BIN",
     true, kUntouched, "No filename or device selected.", "888\r\n0\r\nROMS\\IMAGE.BIN\r\n1\r\n"},
    {"line feeds alone", "632\n2\n\n1\n", 0x278, 2, "", true, kBlank, "", "632\r\n2\r\n\r\n1\r\n"},
    {"blanks and the rest of the line", "  956 old port\r\n\t2  x\r\n A B \r\n 1 on\r\n", 0x3BC,
     2, " A B ", true, kUntouched, "Filename not found.", "956\r\n2\r\n A B \r\n1\r\n"},
    {"no number on line 1", "port\r\n2\r\n\r\n1\r\n", 0x378, 2, "", true, kBlank, "",
     "888\r\n2\r\n\r\n1\r\n"},
    {"port out of range", "70000\r\n2\r\n\r\n0\r\n", 0x378, 2, "", false, kBlank, "",
     "888\r\n2\r\n\r\n0\r\n"},
    {"negative port", "-1\r\n2\r\n\r\n0\r\n", 0x378, 2, "", false, kBlank, "",
     "888\r\n2\r\n\r\n0\r\n"},
    {"negative index", "956\r\n-3\r\n\r\n1\r\n", 0x3BC, 0, "", true, kBlank, "",
     "956\r\n0\r\n\r\n1\r\n"},
    {"index out of range", "956\r\n99999\r\n\r\n1\r\n", 0x3BC, 0, "", true, kBlank, "",
     "956\r\n0\r\n\r\n1\r\n"},
    {"index not a number", "956\r\n2x\r\n\r\n1\r\n", 0x3BC, 0, "", true, kBlank, "",
     "956\r\n0\r\n\r\n1\r\n"},
    {"id check out of range", "888\r\n2\r\n\r\n256\r\n", 0x378, 2, "", false, kBlank, "",
     "888\r\n2\r\n\r\n0\r\n"},
    {"id check not a number", "888\r\n2\r\n\r\nyes\r\n", 0x378, 2, "", false, kBlank, "",
     "888\r\n2\r\n\r\n0\r\n"},
    {"ends after line 1", "956\r\n", 0x3BC, 0, "", false, kBlank, "", "956\r\n0\r\n\r\n0\r\n"},
    {"ends within line 3", "956\r\n1\r\nNAME", 0x3BC, 1, "NAME", false,
     kUntouched, "Filename not found.", "956\r\n1\r\nNAME\r\n0\r\n"},
    {"empty file", "", 0, 0, "", false, kBlank, "", "0\r\n0\r\n\r\n0\r\n"},
    {"long name", "888\r\n0\r\n" + kLongName + "\r\n0\r\n", 0x378, 0, kLongName.substr(0, 255),
     false, kUntouched, "No filename or device selected.",
     "888\r\n0\r\n" + kLongName.substr(0, 255) + "\r\n0\r\n"},
    {"long rests of the number lines", "956 " + std::string(9000, 'x') + "\r\n" +
     std::string(5000, ' ') + "2" + std::string(5000, ' ') + "\r\n\r\n1 " + kLongName + "\r\n",
     0x3BC, 2, "", true, kBlank, "", "956\r\n2\r\n\r\n1\r\n"},
    {"a number token too long to keep", std::string(40, '0') + "956\r\n2\r\n\r\n1\r\n", 0x378, 2,
     "", true, kBlank, "", "888\r\n2\r\n\r\n1\r\n"},
    {"a name of 255 and a carriage return", "888\r\n0\r\n" + kLongName.substr(0, 255) +
     "\r\n0\r\n", 0x378, 0, kLongName.substr(0, 255), false, kUntouched,
     "No filename or device selected.", "888\r\n0\r\n" + kLongName.substr(0, 255) + "\r\n0\r\n"},
    {"lines beyond the fourth", "632\r\n2\r\n\r\n1\r\n9999 more\r\n" + kLongName, 0x278, 2, "",
     true, kBlank, "", "632\r\n2\r\n\r\n1\r\n"},
};

// Ten device types of 8 KiB and up; a data file ROMS\IMAGE.BIN of "DATA".
TEST(ConfigFile, ContentsAgainstSettingsAndTheFileWrittenBack) {
  for (const auto& c : kCases) {
    TempDirectory dir;
    // The directory and file differ in case from the ROMS\IMAGE.BIN of the table, so the rows that
    // load data also show that case is ignored and that the backslash separates directories.
    dir.MakeDirectory("Roms");
    dir.WriteFile("Roms/image.bin", "DATA");
    if (c.contents) dir.WriteFile(c.fileOnDisk, *c.contents);
    TestPlatform t(std::make_unique<PosixFileSystem>(dir.Path()));
    t.StartUpState();
    t.state.typeCount = 10;
    // Type i holds 2^(12 + i) bytes: type 1 is 8 KiB and type 10 is 4 MiB.
    for (int i = 1; i <= 10; ++i) t.state.TypeLibrary[i].sizeCode = static_cast<uint8_t>(12 + i);
    // This has to come before LoadConfig, or a buffer the load left alone could not be told from
    // one it had blanked.
    for (int i = 0; i <= t.state.lastBlock; ++i) t.state.DataBuffer[i]->fill(kUntouched);

    LoadConfig(t.ctx);
    EXPECT_EQ(t.state.portBase, c.portBase) << c.name;
    EXPECT_EQ(t.state.deviceIndex, c.deviceIndex) << c.name;
    // Index 3 gives 2^15 = 32768 bytes. With no type selected the size is 1, not 0.
    EXPECT_EQ(t.state.deviceBytes, c.deviceIndex ? PowerOfTwo(12 + c.deviceIndex) : 1) << c.name;
    EXPECT_EQ(t.state.dataFileName, c.dataFileName) << c.name;
    EXPECT_EQ(t.state.idCheck, c.idCheck) << c.name;
    EXPECT_EQ((*t.state.DataBuffer[0])[0], c.firstByte) << c.name;
    EXPECT_EQ(t.state.lastMessage, c.lastMessage) << c.name;
    EXPECT_EQ(t.tone.beeps, 0) << c.name;
    EXPECT_EQ(t.keyboard.Pending(), 0u);
    EXPECT_FALSE(t.keyboard.Exhausted()) << c.name;  // nothing asked

    // The save works from the state the load has just left, so it writes the accepted settings and
    // not the old text: an id check of 5 comes back as 1, and bare line feeds become carriage
    // return and line feed.
    SaveConfig(t.ctx);
    EXPECT_EQ(dir.ReadFile(c.fileOnDisk), c.writtenBack) << c.name;
    // The exact listing shows that no temporary file stays behind and that saving over config.vlk
    // does not create a second file in capitals.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"Roms", c.fileOnDisk})) << c.name;
  }
}

TEST(ConfigFile, AFailedSaveLeavesTheOldFileWhole) {
  TempDirectory dir;
  dir.WriteFile("CONFIG.VLK", "956\r\n0\r\n\r\n1\r\n");
  auto owned = std::make_unique<FaultyFileSystem>(std::make_unique<PosixFileSystem>(dir.Path()));
  // Ownership moves into the platform on the next line; this reference keeps the fault switches
  // within reach and is valid as long as t lives.
  FaultyFileSystem& files = *owned;
  TestPlatform t(std::move(owned));
  t.StartUpState();
  // The failure comes at the very start, then after 5 bytes, which is the length of "888" with its
  // line end, so part of the new text is already out.
  for (int failAfter : {0, 5}) {
    files.writeFailsAfter = failAfter;
    EXPECT_FALSE(SaveConfig(t.ctx));
    EXPECT_EQ(dir.ReadFile("CONFIG.VLK"), "956\r\n0\r\n\r\n1\r\n");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"CONFIG.VLK"});
  }
  // -1 turns the write fault off, so the new text is complete and the replacement step alone
  // fails.
  files.writeFailsAfter = -1;
  files.failCommit = true;
  EXPECT_FALSE(SaveConfig(t.ctx));
  EXPECT_EQ(dir.ReadFile("CONFIG.VLK"), "956\r\n0\r\n\r\n1\r\n");
  files.failCommit = false;
  // With both faults off the same save succeeds, so the refusals above came from the switches.
  // LoadConfig was not called, so the start-up settings are written; they differ from the old
  // contents, which makes an unwanted replacement visible in the checks above.
  EXPECT_TRUE(SaveConfig(t.ctx));
  EXPECT_EQ(dir.ReadFile("CONFIG.VLK"), "888\r\n0\r\n\r\n0\r\n");
}

constexpr off_t kGiB = off_t{1} << 30;

// Writes pieces of text with holes between them: each hole is a size to leave unwritten
// before the next piece (the last one may be a hole up to the end).
bool WriteSparse(const std::string& path, const std::vector<std::pair<off_t, std::string>>& parts) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  off_t at = 0;
  bool written = true;
  for (const auto& [hole, text] : parts) {
    // Skipping ahead without writing makes the hole, which reads back as zero bytes. After the 7
    // bytes of "956\r\n3 " the next piece lands at 1 GiB + 7.
    at += hole;
    // A short write counts as failure, and once one piece has failed the && keeps later ones from
    // being written.
    written = written && pwrite(fd, text.data(), text.size(), at) ==
                             static_cast<ssize_t>(text.size());
    at += static_cast<off_t>(text.size());
  }
  // Writing an empty piece does not lengthen a file, so a hole at the end exists only because the
  // size is set here.
  written = written && ftruncate(fd, at) == 0;
  close(fd);
  return written;
}

struct SparseCase {
  const char* name;
  std::vector<std::pair<off_t, std::string>> parts;
  ConfigSettings expected;
};

// Each case is read in a child, whose peak memory must not grow with the line: the line
// past its kept part is neither kept nor read whole.
TEST(ConfigFile, AGigabyteSparseLineIsReadExactlyAndInLittleMemory) {
  // The zero bytes of a hole mean different things by place. After "3 " they are the ignored rest
  // of the line and the index stays 3. Right after "3" they belong to the number, which is then
  // invalid, so the index is 0. In the name they are ordinary characters: "AB" and 253 of them
  // make up the 255 kept.
  const SparseCase cases[] = {
      {"a hole after a number and a blank",
       {{0, "956\r\n3 "}, {kGiB, "\r\nIMAGE.BIN\r\n1\r\n"}}, {0x3BC, 3, "IMAGE.BIN", true}},
      {"a hole right after a number is no blank",
       {{0, "956\r\n3"}, {kGiB, "\r\nIMAGE.BIN\r\n1\r\n"}}, {0x3BC, 0, "IMAGE.BIN", true}},
      {"a hole within the name's 255 characters",
       {{0, "888\r\n2\r\nAB"}, {kGiB, "\r\n1\r\n"}},
       {0x378, 2, "AB" + std::string(253, '\0'), true}},
      {"a hole up to the end", {{0, "632\r\n4 "}, {kGiB, ""}}, {0x278, 4, "", false}},
      {"data in the middle of the hole",
       {{0, "888\r\n5 "}, {kGiB / 2, "xyz"}, {kGiB / 2, "\r\nNAME\r\n0\r\n"}},
       {0x378, 5, "NAME", false}},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    ASSERT_TRUE(WriteSparse(dir.PathOf("CONFIG.VLK"), c.parts));
    // ru_maxrss is a high mark that does not fall again, so within one process the peak of an
    // earlier case could hide the growth of a later one.
    const std::string outcome = RunInChild(nullptr, [&dir] {
      TestPlatform t(std::make_unique<PosixFileSystem>(dir.Path()));
      // The platform is built before the first reading, so its own memory is not counted as
      // growth.
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      std::optional<ConfigSettings> read = ReadConfig(t.ctx);
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      if (!read) return std::string("unreadable");
      const long grown = after.ru_maxrss - before.ru_maxrss;
      // The name goes last because it may hold zero bytes; the fields before it are plain numbers
      // parted by single blanks.
      return std::to_string(read->portBase) + " " + std::to_string(read->deviceIndex) + " " +
             std::to_string(read->idCheck) + " " + std::to_string(grown) + " " +
             read->dataFileName;
    });
    const std::string expected = std::to_string(c.expected.portBase) + " " +
                                 std::to_string(c.expected.deviceIndex) + " " +
                                 std::to_string(c.expected.idCheck) + " ";
    // Tests that the outcome starts with the expected numbers. The "unreadable" answer fails here
    // too, before the growth is parsed.
    ASSERT_EQ(outcome.rfind(expected, 0), 0u) << outcome;
    size_t end = 0;
    // end receives the number of digits read. In "956 3 1 120 IMAGE.BIN" the expected part is 8
    // characters and end is 3, so the name starts at 8 + 3 + 1 = 12, past the blank.
    const long grownKiB = std::stol(outcome.substr(expected.size()), &end);
    // The line kept or read whole would take 1 GiB; a piece at a time takes well under
    // 16 MiB, the sanitizers' shadow memory included.
    EXPECT_LE(grownKiB, 16 * 1024) << "peak memory grew by " << grownKiB << " KiB";
    EXPECT_EQ(outcome.substr(expected.size() + end + 1), c.expected.dataFileName);
  }
}

}  // namespace
