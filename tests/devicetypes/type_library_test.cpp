// Loading and saving TYPEFILE.VLK on a real temporary directory, with faults on demand.
#include "devicetypes/type_library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "devicetypes/fixtures.h"
#include "screen/status_panel.h"
#include "screen/screen_primitives.h"

namespace {

// count records of arbitrary bytes, each different from the others.
std::string Records(int count) {
  std::string bytes;
  for (int k = 0; k < count; ++k) {
    // The sum is cut to one byte: record 2, byte 3 is 14 + 39 = 53. Record k starts with 7 * k
    // modulo 256, which repeats only after 256 records, so even 251 of them all differ.
    for (int i = 0; i < kDeviceTypeRecordSize; ++i) bytes += static_cast<char>(k * 7 + i * 13);
  }
  return bytes;
}

// A record with every field outside what the editor makes.
DeviceType OutOfRangeRecord() {
  DeviceType type;
  type.descriptionLength = 200;
  type.descriptionCharacters.fill('Z');
  type.vccVolts = 250;
  SetPulseWidth(type, 0xFFFF);
  type.sizeCode = 200;
  type.pulseRetries = 255;
  type.finalPulseFactor = 255;
  type.algorithm = 200;
  type.manufacturerId = 0xFF;
  type.deviceId = 0xFF;
  return type;
}

void ExpectSlotZeroBuiltIn(const ProgramState& s) {
  DeviceType expected;
  SetDescription(expected, "No device type selected.");
  EXPECT_EQ(Description(s.TypeLibrary[0]), "No device type selected.");
  // The first 36 bytes are the length and the 35 character places. The text was compared above, so
  // bytes beyond it do not count; the remaining fields must match exactly.
  EXPECT_EQ(RecordBytes(s.TypeLibrary[0]).substr(36), RecordBytes(expected).substr(36));
  EXPECT_EQ(s.sizeCode, 0);
}

TEST(LoadTypeLibrary, TakesWholeRecordsUpTo250) {
  struct Case {
    const char* name;
    const char* fileName;               // nullptr: no file
    std::optional<std::string> bytes;   // nullopt: a directory of that name
    int64_t readFailsAfter;
    bool failOpen;
    int typeCount;
  };
  // Only whole records count. Ten bytes left after two records are dropped, and a read failing
  // after 100 bytes is 10 bytes into the third record, so two remain. The 251st record is beyond
  // the library's room.
  const Case cases[] = {
      {"no file", nullptr, "", -1, false, 0},
      {"empty file", "TYPEFILE.VLK", "", -1, false, 0},
      {"two records and ten bytes", "TYPEFILE.VLK", Records(2) + "0123456789", -1, false, 2},
      {"251 records", "TYPEFILE.VLK", Records(251), -1, false, 250},
      {"read fails in the third record", "TYPEFILE.VLK", Records(5), 100, false, 2},
      {"open fails", "TYPEFILE.VLK", Records(3), -1, true, 0},
      {"a directory of that name", "TYPEFILE.VLK", std::nullopt, -1, false, 0},
      {"name in lower case on disk", "typefile.vlk", Records(3), -1, false, 3},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    if (c.fileName != nullptr && c.bytes) b.dir.WriteFile(c.fileName, *c.bytes);
    if (c.fileName != nullptr && !c.bytes) b.dir.MakeDirectory(c.fileName);
    b.faults->readFailsAfter = c.readFailsAfter;
    b.faults->failOpen = c.failOpen;
    ProgramState& s = b.t.state;
    // Leftovers from before, so that the built-in slot 0, the count and the size code pass only if
    // the load sets them, also when there is no readable file.
    s.TypeLibrary[0] = OutOfRangeRecord();
    s.typeCount = 99;
    s.sizeCode = 7;

    LoadTypeLibrary(b.t.ctx);

    EXPECT_EQ(s.typeCount, c.typeCount) << c.name;
    ExpectSlotZeroBuiltIn(s);
    for (int k = 1; k <= s.typeCount; ++k) {
      // Entry k comes from byte (k - 1) * 45 of the file. The directory case has no bytes to
      // compare, but with a count of 0 the loop does not run.
      ASSERT_EQ(RecordBytes(s.TypeLibrary[k]), c.bytes->substr((k - 1) * 45, 45))
          << c.name << ", entry " << k;
    }
  }
}

TEST(LoadTypeLibrary, ReadsTheFieldsFromTheirOffsets) {
  TypeFileBench b;
  std::string record(45, '\0');
  record[0] = 3;
  for (int i = 1; i <= 35; ++i) record[i] = static_cast<char>('a' + i - 1);  // "abc" + junk
  // Byte 0 is the text length and 1..35 the text, so the numbers start at 36. The pulse width
  // takes two bytes, low byte first: 0x0A, 0x00 is 10, where the other order would give 2560.
  const std::pair<int, uint8_t> fields[] = {{36, 6},  {37, 0x0A}, {38, 0x00}, {39, 13},
                                            {40, 25}, {41, 3},    {42, 1},    {43, 0x89},
                                            {44, 0x07}};
  for (auto [offset, value] : fields) record[offset] = static_cast<char>(value);
  b.dir.WriteFile("TYPEFILE.VLK", record);

  LoadTypeLibrary(b.t.ctx);

  ASSERT_EQ(b.t.state.typeCount, 1);
  const DeviceType& type = b.t.state.TypeLibrary[1];
  EXPECT_EQ(Description(type), "abc");
  EXPECT_EQ(type.vccVolts, 6);
  EXPECT_EQ(PulseWidth(type), 10);
  EXPECT_EQ(type.sizeCode, 13);
  EXPECT_EQ(type.pulseRetries, 25);
  EXPECT_EQ(type.finalPulseFactor, 3);
  EXPECT_EQ(type.algorithm, 1);
  EXPECT_EQ(type.manufacturerId, 0x89);
  EXPECT_EQ(type.deviceId, 0x07);
}

TEST(LoadTypeLibrary, KeepsAnOutOfRangeRecordAndSelectsAndShowsItSafely) {
  TypeFileBench b;
  b.dir.WriteFile("TYPEFILE.VLK", RecordBytes(OutOfRangeRecord()));
  LoadTypeLibrary(b.t.ctx);
  ProgramState& s = b.t.state;
  ASSERT_EQ(s.typeCount, 1);
  EXPECT_EQ(RecordBytes(s.TypeLibrary[1]), RecordBytes(OutOfRangeRecord()));

  SelectDeviceType(b.t.ctx, 1);
  // Size code 200 is far beyond what a shift can take; the size is held at 2 to the power of 30.
  // The pulse width 65535 is likewise held at 32767 in the current device.
  EXPECT_EQ(s.deviceBytes, 1 << 30);
  EXPECT_EQ(s.endAddress, (1 << 30) - 1);
  EXPECT_EQ(s.CurrentDevice.pulseWidth, 32767);

  SetColors(b.t.ctx, 7, 0);
  // Dots everywhere, so that a panel text running past its field would be seen to have replaced
  // some.
  for (int row = 1; row <= 24; ++row) WriteAt(b.t.ctx, 1, row, std::string(80, '.'));
  ShowStatusPanel(b.t.ctx);
  EXPECT_EQ(ScreenText(b.t.console, 44, 4, 36), std::string(35, 'Z') + ".");
  // 2 to the power of 30 bytes are 1048576 Kbytes, times 8 is 8388608 Kbits. The last dot belongs
  // to the background.
  EXPECT_EQ(ScreenText(b.t.console, 44, 5, 31), "8388608 Kbits / 1048576 Kbytes.");
  EXPECT_EQ(ScreenText(b.t.console, 44, 6, 6), "250V  ");
  EXPECT_EQ(ScreenText(b.t.console, 44, 7, 10), "32767 ms .");
  EXPECT_EQ(ScreenText(b.t.console, 44, 10, 1), ".");  // no algorithm name
  for (int row = 3; row <= 21; ++row) {
    EXPECT_EQ(ScreenText(b.t.console, 79, row, 2), "..") << "row " << row;
  }
  EXPECT_EQ(ScreenRow(b.t.console, 23), std::string(80, '.'));
  // The record itself is still as it came.
  EXPECT_EQ(RecordBytes(s.TypeLibrary[1]), RecordBytes(OutOfRangeRecord()));
}

TEST(SaveTypeLibrary, ReplacesTheResolvedFileKeepingEveryByte) {
  TypeFileBench b;
  const std::string original = Records(4) + RecordBytes(OutOfRangeRecord()) + Records(1);
  b.dir.WriteFile("typefile.vlk", original);
  LoadTypeLibrary(b.t.ctx);
  ASSERT_EQ(b.t.state.typeCount, 6);
  // The file no longer matches what the load saw, so the save asks and reads the Y queued next.
  b.dir.WriteFile("typefile.vlk", "stale");
  b.t.keyboard.Type("Y");  // changed underneath since the load: replace it

  EXPECT_TRUE(SaveTypeLibrary(b.t.ctx));

  EXPECT_EQ(b.dir.ReadFile("typefile.vlk"), original);
  // The save finds the lower case name and replaces that file, rather than adding one in upper
  // case, and leaves no working file behind.
  EXPECT_EQ(b.dir.Names(), std::set<std::string>{"typefile.vlk"});
  EXPECT_NE(b.t.Row(kMessageRow).find("Type File saved OK"), std::string::npos);
}

TEST(SaveTypeLibrary, EmptyLibraryLeavesAnEmptyFile) {
  TypeFileBench b;
  b.dir.WriteFile("TYPEFILE.VLK", Records(2));
  // With the file noted as known the save does not ask, which matters because no answer is queued.
  NoteTypeFile(b);
  b.t.state.typeCount = 0;
  EXPECT_TRUE(SaveTypeLibrary(b.t.ctx));
  EXPECT_TRUE(b.dir.Exists("TYPEFILE.VLK"));
  EXPECT_EQ(b.dir.ReadFile("TYPEFILE.VLK"), "");
}

TEST(SaveTypeLibrary, AnyFailureLeavesTheOldFileAndSaysSo) {
  struct Case {
    const char* name;
    bool failCreate;
    int64_t writeFailsAfter;
    bool failCommit;
  };
  // Each step of a save fails once: creating the file, the first record, 20 bytes into the second
  // (45 + 20 = 65), and the final commit after all records were written.
  const Case cases[] = {
      {"create fails", true, -1, false},
      {"first record fails", false, 0, false},
      {"second record fails halfway", false, 45 + 20, false},
      {"commit fails", false, -1, true},
  };
  for (const Case& c : cases) {
    TypeFileBench b;
    const std::string old = Records(2);
    b.dir.WriteFile("TYPEFILE.VLK", old);
    NoteTypeFile(b);
    ProgramState& s = b.t.state;
    s.typeCount = 3;
    for (int k = 1; k <= 3; ++k) s.TypeLibrary[k] = MakeType({.description = "New"});
    b.faults->failCreate = c.failCreate;
    b.faults->writeFailsAfter = c.writeFailsAfter;
    b.faults->failCommit = c.failCommit;

    EXPECT_FALSE(SaveTypeLibrary(b.t.ctx)) << c.name;

    EXPECT_EQ(b.dir.ReadFile("TYPEFILE.VLK"), old) << c.name;
    // A partly written new file must not stay in the directory either.
    EXPECT_EQ(b.dir.Names(), std::set<std::string>{"TYPEFILE.VLK"}) << c.name;
    EXPECT_NE(b.t.Row(kMessageRow).find("Error saving Type file"), std::string::npos) << c.name;
    EXPECT_EQ(s.typeCount, 3) << c.name;
  }
}

}  // namespace
