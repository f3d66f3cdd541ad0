// Loading and saving Intel HEX and S-record data files through the data file commands.
#include "files/text_data_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

// An 8 KiB device selected, files in memory behind a file system that fails on demand.
class TextDataFileTest : public ::testing::Test {
 protected:
  // The file systems are handed on as they are made: faulty takes memory, and the platform takes
  // faulty. The members must stay declared in this order, since each initializer uses the one
  // before it. The raw pointers remain so that a test can place files and set failures.
  TextDataFileTest()
      : memory(new MemoryFileSystem),
        faulty(new FaultyFileSystem(std::unique_ptr<FileSystem>(memory))),
        t(std::unique_ptr<FileSystem>(faulty)) {
    t.StartUpState();
    // Size code 13 selects 8192 bytes, 2 to the 13th. The type sits at index 1, the number given
    // to SelectDeviceType.
    t.state.TypeLibrary[1].sizeCode = 13;
    t.state.typeCount = 1;
    SelectDeviceType(t.ctx, 1);
    // Ample room, so that a save fails for lack of space only in the test that lowers this figure.
    faulty->freeBytes = 100000000;
  }
  // The buffer is a row of blocks: the quotient picks the block and the remainder the byte in it.
  // The address must lie below the buffer's capacity.
  uint8_t At(int64_t address) const {
    return (*t.state.DataBuffer[address / kBlockSize])[address % kBlockSize];
  }
  void Set(int64_t address, uint8_t value) {
    (*t.state.DataBuffer[address / kBlockSize])[address % kBlockSize] = value;
  }
  // lastBlock is the index of the last block, not a count, so the loop includes it.
  void FillWith(uint8_t value) {
    for (int i = 0; i <= t.state.lastBlock; ++i) t.state.DataBuffer[i]->fill(value);
  }
  // Loads name without the question; the result.
  bool Load(const std::string& name) {
    // The load takes its file name from the state, so the name has to be set first.
    t.state.dataFileName = name;
    return LoadDataFile(t.ctx, false);
  }
  // A missing file gives a text that no expected content equals, so a comparison fails readably
  // and no null pointer is followed.
  std::string Saved(const std::string& name) const {
    const MemoryFileSystem::Bytes* bytes = memory->File(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
  }

  MemoryFileSystem* memory;   // owned by faulty
  FaultyFileSystem* faulty;   // owned by t
  TestPlatform t;
};

TEST(DataFileFormat, TheExtensionProposesTheForm) {
  struct Case {
    const char* name;
    DataFileFormat format;
  };
  // Case does not matter, and the last extension decides: A.HEX.BIN is raw. It must match in full,
  // so A.HEXX is raw, and a dot in the directory part, as in HEX.D\IMAGE, does not count.
  const Case cases[] = {
      {"A.HEX", DataFileFormat::IntelHex},   {"a.hex", DataFileFormat::IntelHex},
      {"B.IHX", DataFileFormat::IntelHex},   {"c.IHex", DataFileFormat::IntelHex},
      {"D.MCS", DataFileFormat::IntelHex},   {"E.S19", DataFileFormat::SRecord},
      {"e.s28", DataFileFormat::SRecord},    {"F.S37", DataFileFormat::SRecord},
      {"G.SREC", DataFileFormat::SRecord},   {"h.mot", DataFileFormat::SRecord},
      {"I.S1", DataFileFormat::SRecord},     {"j.s2", DataFileFormat::SRecord},
      {"K.S3", DataFileFormat::SRecord},     {"l.sx", DataFileFormat::SRecord},
      {"A.S4", DataFileFormat::Raw},
      {"ROMS\\X.HEX", DataFileFormat::IntelHex}, {"A.BIN", DataFileFormat::Raw},
      {"HEX", DataFileFormat::Raw},          {"A.HEX.BIN", DataFileFormat::Raw},
      {"HEX.D\\IMAGE", DataFileFormat::Raw}, {"A.HEXX", DataFileFormat::Raw},
      {"", DataFileFormat::Raw},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOfName(c.name), c.format) << c.name;
}

TEST_F(TextDataFileTest, TextFilesLoadToTheImageOfTheirRawEquivalent) {
  // Three bytes differ from 0xFF: the first, the device's last at 1FFF, and one at 270F, which is
  // 9999. The text files below hold records for just these three, so the rest must come from the
  // load's own blank fill.
  std::string raw(10000, '\xFF');
  raw[0] = 0x42;
  raw[0x1FFF] = 0x01;
  raw[9999] = 0x02;  // beyond the device, inside the buffer
  memory->SetFile("IMAGE.BIN", raw);
  const std::string hex =
      ":0100000042BD\r\n:011FFF0001E0\r\n:01270F0002C7\r\n:00000001FF\r\n";
  const std::string sRecords = "S0030000FC\r\nS104000042B9\r\nS1041FFF01DC\r\n"
                               "S104270F02C3\r\nS5030003F9\r\nS9030000FC\r\n";
  memory->SetFile("IMAGE.HEX", hex);
  memory->SetFile("IMAGE.S19", sRecords);
  memory->SetFile("MARKED.HEX", "\xEF\xBB\xBF" + hex);  // a byte-order mark is no data
  memory->SetFile("MARKED.S19", "\xEF\xBB\xBF\r\n" + sRecords);
  ASSERT_TRUE(Load("IMAGE.BIN"));
  EXPECT_EQ(t.state.lastMessage, "File loaded OK.");  // the range is no concern of a raw load
  // Keeps the raw load's first two blocks before the loop overwrites the buffer; they are what the
  // text files must reproduce.
  std::vector<uint8_t> expected(t.state.DataBuffer[0]->begin(), t.state.DataBuffer[0]->end());
  expected.insert(expected.end(), t.state.DataBuffer[1]->begin(), t.state.DataBuffer[1]->end());
  for (const char* name : {"IMAGE.HEX", "image.s19", "MARKED.HEX", "MARKED.S19"}) {
    // Zeros first, so that a 0xFF found afterwards was put there by this load and is not left from
    // the one before.
    FillWith(0x00);
    t.tone.beeps = 0;
    // Answers the question that the load asks when its second argument is true. With the question
    // a good load beeps once; without it, as HIGH.HEX shows, it does not.
    t.keyboard.Type("Y");
    t.state.dataFileName = name;
    EXPECT_TRUE(LoadDataFile(t.ctx, true)) << name;
    // The byte at 270f lies beyond the device and so beyond its range too.
    EXPECT_EQ(t.state.lastMessage, "File loaded OK. Data beyond range at 00270f.") << name;
    EXPECT_EQ(t.tone.beeps, 1) << name;
    for (int64_t p = 0; p < BufferCapacity(t.state); ++p) {
      uint8_t want = p < static_cast<int64_t>(expected.size()) ? expected[p] : 0xFF;
      ASSERT_EQ(At(p), want) << name << " at " << p;
    }
  }
}

// A 64-byte image as srec_cat writes S-records by default, written by hand: a header,
// data records of 32 bytes, and a count record as the last record, with no end record.
constexpr const char* kSrecCatImage =
    "S00600004844521B\n"
    "S1230000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEC\n"
    "S1230020202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3FCC\n"
    "S5030002FA\n";

// The 64 bytes hold their own addresses, so a byte out of place shows at once. The count record of
// 2 matches the two data records and is accepted as the end, while a HEX file without its end
// record is refused.
TEST_F(TextDataFileTest, AFileEndingInItsCountRecordLoads) {
  memory->SetFile("ROM.S19", kSrecCatImage);
  FillWith(0x00);
  ASSERT_TRUE(Load("ROM.S19")) << t.state.lastMessage;
  EXPECT_EQ(t.state.lastMessage, "File loaded OK.");
  for (int64_t p = 0; p < BufferCapacity(t.state); ++p) {
    ASSERT_EQ(At(p), p < 64 ? p : 0xFF) << p;
  }
}

// The data runs from E000 to FFFF, 8192 addresses, which just fill the device. With E000 taken
// off, the two bytes land at 0000 and 1FFF.
TEST_F(TextDataFileTest, CodeLinkedHighInMemoryHasItsBaseTakenOff) {
  memory->SetFile("HIGH.HEX", ":01E00000110E\r\n:01FFFF0022DF\r\n:00000001FF\r\n");
  FillWith(0x00);
  EXPECT_TRUE(Load("HIGH.HEX"));
  EXPECT_EQ(t.state.lastMessage, "File loaded OK. Base 00e000 taken off.");
  EXPECT_EQ(t.state.lastOutcome.what, OutcomeKind::Done);
  EXPECT_EQ(t.tone.beeps, 0);  // loaded without the question, as at start-up
  EXPECT_EQ(At(0x0000), 0x11);
  EXPECT_EQ(At(0x1FFF), 0x22);
  EXPECT_EQ(At(0x1000), 0xFF);
  // The byte must have moved: nothing may remain at the address the file gave.
  EXPECT_EQ(At(0xE000), 0xFF);
}

TEST_F(TextDataFileTest, AFaultyFileLeavesTheBufferAsItWas) {
  struct Case {
    const char* name;
    std::string text;
    bool failOpen;
    int64_t readFailsAfter;
    const char* message;
    OutcomeKind what;
  };
  using K = OutcomeKind;
  // A readFailsAfter of -1 means no read failure. In the last case the 9000 line ends push the
  // records past the 8192 bytes that can be read, so the failure comes before the first record.
  // The overlap case has valid checksums: two records claim address 0, with 42 and 43.
  const Case cases[] = {
      {"DATA.HEX", ":0100000042BD\r\n:0100000042BC\r\n:00000001FF\r\n", false, -1,
       "HEX checksum error at line 2.", K::FileBadRecords},
      {"DATA.HEX", ":0100000042BD\r\n", false, -1, "HEX file has no end record.",
       K::FileBadRecords},
      {"DATA.HEX", ":0100000042BD\r\n:0100000043BC\r\n:00000001FF\r\n", false, -1,
       "Overlapping HEX data at 000000.", K::FileBadRecords},
      {"DATA.S19", "S104000042B9\r\nS9030000FD\r\n", false, -1,
       "S-record checksum error at line 2.", K::FileBadRecords},
      {"DATA.S19", "S104000042B9\r\nS9030000FC\r\n", true, -1, "Error opening file",
       K::FileOpenFailed},
      {"DATA.HEX", std::string(9000, '\n') + ":0100000042BD\r\n:00000001FF\r\n", false, 8192,
       "Error reading file.", K::FileReadFailed},
  };
  for (const auto& c : cases) {
    memory->SetFile(c.name, c.text);
    FillWith(0x00);
    // One odd byte among zeros tells an untouched buffer from one that was cleared or blanked
    // before the fault was found.
    Set(5, 0x55);
    t.tone.beeps = 0;
    faulty->failOpen = c.failOpen;
    faulty->readFailsAfter = c.readFailsAfter;
    EXPECT_FALSE(Load(c.name)) << c.message;
    EXPECT_EQ(t.state.lastMessage, c.message);
    EXPECT_EQ(t.state.lastOutcome.what, c.what) << c.message;
    EXPECT_EQ(t.tone.beeps, 1) << c.message;
    for (int64_t p = 0; p < BufferCapacity(t.state); ++p) {
      ASSERT_EQ(At(p), p == 5 ? 0x55 : 0x00) << c.message << " at " << p;
    }
  }
}

// A file is the form its name says: content that is not is refused at its first line
// that is not a record, with the image as it was; only a raw name loads raw bytes.
// Comments are skipped before the first record only.
TEST_F(TextDataFileTest, AFileNamedForATextFormIsReadAsThatFormOnly) {
  struct Case {
    const char* name;
    std::string content;
    const char* message;
    std::string imageStart;  // the image's first bytes afterwards
  };
  // Built by count, because a literal of two NUL characters would convert to an empty string.
  const std::string untouched(2, '\0');
  const std::string html = "<!DOCTYPE html>\n<html><body>rom</body></html>\n";
  const Case cases[] = {
      {"PAGE.HEX", html, "Bad HEX record at line 1.", untouched},
      {"PAGE.S19", html, "Bad S-record at line 1.", untouched},
      {"RAW.HEX", "\x01\x02:", "Bad HEX record at line 1.", untouched},
      {"RAW.HEX", "  \r\nS1", "Bad HEX record at line 2.", untouched},
      {"RAW.HEX", "", "HEX file has no end record.", untouched},
      {"RAW.S19", "\xEF\xBB\xBF:00000001FF\r\n", "Bad S-record at line 1.", untouched},
      {"TOOL.HEX", "; written by a tool\r\n# and dated\r\n:0100000041BE\r\n:00000001FF\r\n",
       "File loaded OK.", "\x41\xFF"},
      {"TOOL.S19", "\xEF\xBB\xBF; a comment\r\nS104000041BA\r\nS9030000FC\r\n",
       "File loaded OK.", "\x41\xFF"},
      {"LATE.HEX", ":0100000041BE\r\n; too late\r\n:00000001FF\r\n", "Bad HEX record at line 2.",
       untouched},
      {"PAGE.BIN", html, "File loaded OK.", "<!"},
      {"RAW.BIN", "\xEF\xBB\xBF:00000001FF\r\n", "File loaded OK.", "\xEF\xBB"},
  };
  for (const auto& c : cases) {
    memory->SetFile(c.name, c.content);
    FillWith(0x00);
    const bool loaded = Load(c.name);
    // Made a string first, since comparing two char pointers would compare addresses and not text.
    EXPECT_EQ(loaded, std::string(c.message) == "File loaded OK.") << c.name << c.content;
    EXPECT_EQ(t.state.lastMessage, c.message) << c.content;
    EXPECT_EQ(std::string({char(At(0)), char(At(1))}), c.imageStart) << c.content;
  }
}

TEST_F(TextDataFileTest, DataBeyondTheRangeIsNamedAndGivenToTheCaller) {
  struct Case {
    const char* name;
    std::string text;
    int32_t startAddress, endAddress;
    const char* message;
    std::optional<int32_t> beyondRange;
  };
  // E000 to FFFF of an 8 KiB part, and a stray byte at 10000 that defeats the base rule.
  const std::string high = ":01E00000110E\r\n:01FFFF0022DF\r\n";
  const std::string stray = ":020000040001F9\r\n:0100000033CC\r\n";
  const std::string end = ":00000001FF\r\n";
  // With the stray byte the data covers E000 to 10000, 8193 addresses and one too many for the
  // device, so no base comes off. The EDGE cases measure the range by its length: 0100 to 1FFF
  // holds 1F00 bytes, so the byte at 1EFF is the last inside and 1F00 the first beyond. A raw load
  // reports no range, even with 0x3000 bytes against 0x1000.
  const Case cases[] = {
      {"STRAY.HEX", high + stray + end, 0, 0x1FFF,
       "File loaded OK. Data beyond range at 00e000.", 0xE000},
      {"STRAY.S19", "S104E000110A\r\nS104FFFF22DB\r\nS20501000033C6\r\nS5030003F9\r\n", 0,
       0x1FFF, "File loaded OK. Data beyond range at 00e000.", 0xE000},
      {"HIGH.HEX", high + end, 0, 0x0FFF,
       "File loaded OK. Base 00e000 off. Beyond range at 001fff.", 0x1FFF},
      {"HIGH.HEX", high + end, 0, 0x1FFF, "File loaded OK. Base 00e000 taken off.",
       std::nullopt},
      {"EDGE.HEX", ":011EFF00558D\r\n" + end, 0x100, 0x1FFF, "File loaded OK.", std::nullopt},
      {"EDGE.HEX", ":011F0000558B\r\n" + end, 0x100, 0x1FFF,
       "File loaded OK. Data beyond range at 001f00.", 0x1F00},
      {"RAW.BIN", std::string(0x3000, '\x42'), 0, 0x0FFF, "File loaded OK.", std::nullopt},
  };
  for (const auto& c : cases) {
    memory->SetFile(c.name, c.text);
    t.state.dataFileName = c.name;
    t.state.startAddress = c.startAddress;
    t.state.endAddress = c.endAddress;
    EXPECT_TRUE(LoadDataFile(t.ctx, false)) << c.name;
    EXPECT_EQ(t.state.lastMessage, c.message) << c.name;
    // The limit explains the shorter wording when both remarks apply: in full they would take 67
    // characters, and as shortened they take 56.
    EXPECT_LE(t.state.lastMessage.size(), 60u) << c.name;
    EXPECT_EQ(t.state.lastOutcome.what, OutcomeKind::Done) << c.name;
    // The outcome carries the address as a number, so a caller need not read it out of the
    // message.
    EXPECT_EQ(t.state.lastOutcome.dataBeyondRange, c.beyondRange) << c.name << " " << c.message;
  }
}

TEST_F(TextDataFileTest, SavesWriteTheFormTheNameAsksFor) {
  Set(0, 0x00);
  Set(1, 0x01);
  for (const char* name : {"OUT.HEX", "ROMS\\OUT.S19", "OUT.BIN"}) {
    t.state.dataFileName = name;
    ASSERT_TRUE(SaveDataFile(t.ctx)) << name;
    EXPECT_EQ(t.state.lastMessage, "File saved OK.");
  }
  // 16-byte records: the rest of the first is the 0xFF the buffer holds there.
  EXPECT_EQ(Saved("OUT.HEX"), ":10000000" "0001" + std::string(28, 'F') + "FD\r\n"
                              ":00000001FF\r\n");
  // The header record holds the name without its directory, OUT.S19: seven characters, two address
  // bytes and a checksum make the count 0A. The blank records after the first are not written, so
  // the count record says 1.
  EXPECT_EQ(Saved("ROMS\\OUT.S19"), "S00A00004F55542E53313912\r\n"
                                    "S1130000" "0001" + std::string(28, 'F') + "F9\r\n"
                                    "S5030001FB\r\nS9030000FC\r\n");
  EXPECT_EQ(Saved("OUT.BIN").size(), 8192u);
}

TEST_F(TextDataFileTest, ASaveNeedsRoomForTheTextWhenItIsLongerThanTheImage) {
  FillWith(0x00);  // every record written: 512 lines of 45 bytes and the end record
  // A line is a colon, 8 digits of count, address and type, 32 of data, 2 of checksum and the line
  // end: 45. The end record takes 13, so the text has 23053 bytes.
  const int32_t text = 512 * 45 + 13;
  t.state.dataFileName = "FULL.HEX";
  // A save wants 1000 bytes beyond the larger of the text and the device size: one byte less is
  // refused and the exact figure passes.
  faulty->freeBytes = text + 999;
  EXPECT_FALSE(SaveDataFile(t.ctx));
  EXPECT_EQ(t.state.lastMessage, "Not enough disk space.");
  faulty->freeBytes = text + 1000;
  EXPECT_TRUE(SaveDataFile(t.ctx));
  EXPECT_EQ(Saved("FULL.HEX").size(), static_cast<size_t>(text));
  // A blank image's text is shorter than the device: the device's figure holds.
  FillWith(0xFF);
  // This text is 45 + 13 = 58 bytes, yet the room asked for is still 8192 + 1000.
  t.state.dataFileName = "BLANK.HEX";
  faulty->freeBytes = 8192 + 999;
  EXPECT_FALSE(SaveDataFile(t.ctx));
  faulty->freeBytes = 8192 + 1000;
  EXPECT_TRUE(SaveDataFile(t.ctx));
  EXPECT_EQ(Saved("BLANK.HEX"), ":10000000" + std::string(32, 'F') + "00\r\n:00000001FF\r\n");
}

TEST_F(TextDataFileTest, ABlankImageSavesOneRecordAndLoadsBackBlank) {
  const std::string names[] = {"BLANK.HEX", "BLANK.S19"};
  for (const std::string& name : names) {
    FillWith(0xFF);
    t.state.dataFileName = name;
    ASSERT_TRUE(SaveDataFile(t.ctx)) << name;
    // One data record, the first: other tools refuse a file that holds no data.
    const std::string record = name == "BLANK.HEX" ? ":10000000" : "S1130000";
    const std::string text = Saved(name);
    EXPECT_NE(text.find(record + std::string(32, 'F')), std::string::npos) << text;
    // Looks for the start of a second data record, :10 or S11, from one character past the start
    // of the first, so that the first does not match itself.
    EXPECT_EQ(text.find(record.substr(0, 3), text.find(record) + 1), std::string::npos) << text;
    // The file holds 16 of the 8192 bytes, so the zeros show that the load itself blanks the rest
    // of the buffer.
    FillWith(0x00);
    ASSERT_TRUE(Load(name)) << name;
    EXPECT_EQ(t.state.lastMessage, "File loaded OK.") << name;
    for (int64_t p = 0; p < BufferCapacity(t.state); ++p) ASSERT_EQ(At(p), 0xFF) << name << p;
  }
}

}  // namespace
