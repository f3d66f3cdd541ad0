// S-records alone: images written byte for byte, records read into a staged image, and
// bad files refused with their line; tables of texts, no files.
#include "files/s_records.h"

#include <gtest/gtest.h>

#include "files/record_test_support.h"

namespace {

TEST(SRecordWriting, WritesTheseImagesExactly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string header;
    std::string text;
  };
  // Sixteen counting bytes followed by sixteen of 0xFF; the count record of 0001 shows that the
  // blank half was not written.
  std::vector<uint8_t> counting = BlankImageWith(32, {});
  for (int i = 0; i < 16; ++i) counting[i] = static_cast<uint8_t>(i);
  // The count byte covers address, data and checksum: 0x13 is 2 + 16 + 1 for an S1 record, 0x14 is
  // 3 + 16 + 1 for S2. The checksum is the complement of the low byte of the sum: 0x13 plus the
  // counting data 0x78 is 0x8B, which gives 0x74. An S1 file ends with S9 and an S2 file with S8.
  // S5 counts the data records alone, without the header.
  const Case cases[] = {
      {"blank 8 KiB: its first record all the same, so that the file holds data",
       BlankImageWith(8192, {}), "",
       "S0030000FC\r\n"
       "S1130000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC\r\n"
       "S5030001FB\r\n"
       "S9030000FC\r\n"},
      {"one S1 record", counting, "T.S19",
       "S0080000542E533139B8\r\n"
       "S1130000000102030405060708090A0B0C0D0E0F74\r\n"
       "S5030001FB\r\n"
       "S9030000FC\r\n"},
      {"S2 records above 64 KiB", BlankImageWith(0x20000, {{0x10000, 0x55}, {0x1FFFF, 0xAA}}),
       "T.S19",
       "S0080000542E533139B8\r\n"
       "S21401000055FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFA4\r\n"
       "S21401FFF0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAA60\r\n"
       "S5030002FA\r\n"
       "S804000000FB\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteSRecords(c.image, c.header), c.text) << c.name;
  }
  // A header text is cut at 40 characters. The count is then 2 + 40 + 1 = 43, or 0x2B, and the sum
  // 0x2B + 40 * 0x41 = 0xA53 gives the checksum 0xAC.
  std::string cut = WriteSRecords(BlankImageWith(16, {}), std::string(41, 'A'));
  std::string s0 = "S02B0000";
  for (int i = 0; i < 40; ++i) s0 += "41";
  s0 += "AC";
  // Just the first line is compared; the data records of this image are covered by the table
  // above.
  EXPECT_EQ(cut.substr(0, cut.find("\r\n")), s0);
}

TEST(SRecordReading, PlacesDataAtTheRecordsAddresses) {
  struct Case {
    const char* name;
    std::string text;
    std::map<uint64_t, uint8_t> bytes;
  };
  // A count record, S5 with 16 bits or S6 with 24, may stand in for the end record when nothing
  // but blank lines or Ctrl-Z follows it. Its number leaves the header out: S0 and two S1 records
  // agree with 0002.
  const Case cases[] = {
      {"S1 with header and count, lower case digits, LF",
       "S0030000FC\nS1050010abcd72\nS5030001FB\nS9030000FC\n", {{0x10, 0xAB}, {0x11, 0xCD}}},
      {"S2 and S8 without a count", "S205012345AAE7\r\nS804000000FB\r\n", {{0x12345, 0xAA}}},
      {"S3 and S7", "S30600001000BB2E\r\nS70500000000FA\r\n", {{0x1000, 0xBB}}},
      {"blank lines, Ctrl-Z and lines after the end",
       "\r\nS104000042B9\r\n\r\nS9030000FC\r\n\x1A", {{0x0000, 0x42}}},
      {"the same byte twice with the same value", "S104000042B9\nS104000042B9\nS9030000FC\n",
       {{0x0000, 0x42}}},
      {"an S6 count", "S104000042B9\nS604000001FA\nS9030000FC\n", {{0x0000, 0x42}}},
      {"an S5 count as the last record, blank lines after it",
       "S0030000FC\r\nS104000042B9\r\nS104000143B7\r\nS5030002FA\r\n\r\n\x1A",
       {{0x0000, 0x42}, {0x0001, 0x43}}},
      {"an S6 count as the last record", "S104000042B9\nS604000001FA", {{0x0000, 0x42}}},
      {"spaces and tabs after the last digit", "S104000042B9\t \r\nS9030000FC \r\n",
       {{0x0000, 0x42}}},
      {"a UTF-8 byte-order mark before the first record",
       "\xEF\xBB\xBFS104000042B9\r\nS9030000FC\r\n", {{0x0000, 0x42}}},
  };
  for (const auto& c : cases) {
    // A device size of 0x40000 lies above the addresses in the table, so no base is taken off;
    // with the default 8 KiB the lone byte at 0x12345 would move.
    StagedRead read(DataFileFormat::SRecord, c.text, 0x40000);
    ASSERT_EQ(read.fault, "") << c.name;
    // Addresses without data are checked too, where At must return -1.
    for (uint64_t p = 0; p < 0x20000; ++p) {
      auto given = c.bytes.find(p);
      int expected = given == c.bytes.end() ? -1 : given->second;
      ASSERT_EQ(read.image.At(p), expected) << c.name << " at " << p;
    }
  }
}

TEST(SRecordReading, RefusesBadFilesWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  const std::string end = "S9030000FC\r\n";
  // The reserved S4, the S2 record too short for its address, and the count and end records with
  // data all carry a right checksum, so their form is what gets them refused. That S2 record says
  // 3 bytes, which leaves 2 for an address that needs 3. A count record replaces the end record if
  // it is the last one: data or even a header after it brings back the complaint about the missing
  // end. A wrong count is refused at its own line, whether or not an end record follows.
  const Case cases[] = {
      {"lower-case s", "s1040000428C\r\n" + end, "Bad S-record at line 1."},
      {"no type digit", "SX040000428C\r\n" + end, "Bad S-record at line 1."},
      {"reserved S4", "S4030000FC\r\n" + end, "Bad S-record at line 1."},
      {"odd digit count", "S1040000428\r\n" + end, "Bad S-record at line 1."},
      {"count too large", "S1050000428B\r\n" + end, "Bad S-record at line 1."},
      {"shorter than its address", "S20300FFFD\r\n" + end, "Bad S-record at line 1."},
      {"count record that does not match", "\r\nS104000042B9\r\nS5030002FA\r\n" + end,
       "Bad S-record at line 3."},
      {"count record with data", "S50400000FEC\r\n" + end, "Bad S-record at line 1."},
      {"end record with data", "S904000042B9\r\n", "Bad S-record at line 1."},
      {"checksum", "S104000042B8\r\n" + end, "S-record checksum error at line 1."},
      {"checksum at line 12", std::string(11, '\n') + "S104000042B8\r\n" + end,
       "S-record checksum error at line 12."},
      {"no end record", "S104000042B9\r\n", "S-record file has no end record."},
      {"data after the count record, and no end record", "S5030000FC\r\nS104000042B9\r\n",
       "S-record file has no end record."},
      {"a header after the count record, and no end record",
       "S104000042B9\r\nS5030001FB\r\nS0030000FC\r\n", "S-record file has no end record."},
      {"a last count record that does not match", "S104000042B9\r\nS5030002FA\r\n",
       "Bad S-record at line 2."},
      {"anything but blanks after the last digit", "S104000042B9 x\r\n" + end,
       "Bad S-record at line 1."},
      {"beyond the buffer", "S104001042A9\r\nS3070008000042426C\r\n" + end,
       "S-record data beyond the buffer at 080000."},
      {"overlap", "S10501A0112226\r\nS10401A13326\r\n" + end,
       "Overlapping S-record data at 0001a1."},
  };
  for (const auto& c : cases) {
    // Read with the default 8 KiB device and 512 KiB buffer: 0010 and 080000 lie in different
    // windows, so no base comes off and 080000 is the first address past the buffer.
    StagedRead read(DataFileFormat::SRecord, c.text);
    EXPECT_EQ(read.fault, c.fault) << c.name;
  }
}

}  // namespace
