// Intel HEX alone: images written byte for byte, records read into a staged image, and
// bad files refused with their line; tables of texts, no files.
#include "files/intel_hex.h"

#include <gtest/gtest.h>

#include "files/record_test_support.h"

namespace {


TEST(IntelHexWriting, WritesTheseImagesExactly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string text;
  };
  // The second half of the image stays 0xFF, so it would fill a 16-byte record of its own if blank
  // records were written.
  std::vector<uint8_t> counting = BlankImageWith(32, {});
  for (int i = 0; i < 16; ++i) counting[i] = static_cast<uint8_t>(i);
  // The checksum makes the sum of all bytes of a record 0 modulo 256. For the counting record the
  // length 0x10 and the data 0x78 add up to 0x88, which leaves 0x78. An address record appears
  // when the upper 16 bits of the address change: 0x10000 and 0x1FFFF share one, and in the last
  // case the blank 64 KiB at 0x10000 gets none, so the text goes from 0000 straight to upper half
  // 0002. A blank record at address 0 is written when the image holds nothing else; the case above
  // 64 KiB shows it left out.
  const Case cases[] = {
      {"blank: its first record all the same, so that the file holds data",
       BlankImageWith(8192, {}),
       ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
       ":00000001FF\r\n"},
      {"one record, the blank one left out", counting,
       ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
       ":00000001FF\r\n"},
      {"above 64 KiB", BlankImageWith(0x20000, {{0x10000, 0x55}, {0x1FFFF, 0xAA}}),
       ":020000040001F9\r\n"
       ":1000000055FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAA\r\n"
       ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFAA66\r\n"
       ":00000001FF\r\n"},
      {"back below after a gap of a whole 64 KiB",
       BlankImageWith(0x30000, {{0x0000, 0x00}, {0x20010, 0x01}}),
       ":1000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n"
       ":020000040002F8\r\n"
       ":10001000" "01FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" "EE\r\n"
       ":00000001FF\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteIntelHex(c.image), c.text) << c.name;
}

TEST(IntelHexReading, PlacesDataAsTheAddressRecordsSay) {
  struct Case {
    const char* name;
    std::string text;
    std::map<uint64_t, uint8_t> bytes;  // every byte the file gives
  };
  // A segment value counts in units of 16 bytes and a linear value in units of 64 KiB, so 1000 and
  // 0001 both give base 0x10000. The two differ when a record crosses offset FFFF: with the
  // segment base the second byte wraps to 0x10000, with the linear base it goes on to 0x20000.
  const Case cases[] = {
      {"plain, lower case, LF", ":0300100001ab023f\n:00000001ff\n",
       {{0x10, 0x01}, {0x11, 0xAB}, {0x12, 0x02}}},
      {"linear base", ":020000040001F9\r\n:01000200A15C\r\n:00000001FF\r\n", {{0x10002, 0xA1}}},
      {"segment base: the offset wraps in its segment",
       ":020000021000EC\r\n:02FFFF000102FD\r\n:00000001FF\r\n",
       {{0x1FFFF, 0x01}, {0x10000, 0x02}}},
      {"linear base: the address runs on across 64 KiB",
       ":020000040001F9\r\n:02FFFF000102FD\r\n:00000001FF\r\n",
       {{0x1FFFF, 0x01}, {0x20000, 0x02}}},
      {"start addresses ignored, blank lines, Ctrl-Z, lines after the end",
       "\r\n:0400000300001000E9\r\n  \r\n:0400000500001000E7\r\n:0100000042BD\r\n"
       ":00000001FF\r\n\x1A"
       "junk after the end\r\n",
       {{0x0000, 0x42}}},
      {"the same byte twice with the same value", ":0100000042BD\n:0100000042BD\n:00000001FF",
       {{0x0000, 0x42}}},
      {"Ctrl-Z right after the end record", ":0100000042BD\r\n:00000001FF\x1A", {{0x0000, 0x42}}},
      {"spaces and tabs after the last digit", ":0100000042BD \t\r\n:00000001FF\t\n",
       {{0x0000, 0x42}}},
      {"a UTF-8 byte-order mark before the first record",
       "\xEF\xBB\xBF:0100000042BD\r\n:00000001FF\r\n", {{0x0000, 0x42}}},
  };
  for (const auto& c : cases) {
    // The third argument is the device size. At 0x40000 it is larger than the highest address in
    // the table, so no window base can be taken off and the bytes stay at their file addresses.
    StagedRead read(DataFileFormat::IntelHex, c.text, 0x40000);
    ASSERT_EQ(read.fault, "") << c.name;
    EXPECT_EQ(read.base, 0u) << c.name;
    // The scan runs past the highest address used, 0x20000, so a byte placed where the file gave
    // none is found as well; At returns -1 for an ungiven byte.
    for (uint64_t p = 0; p < 0x30000; ++p) {
      auto given = c.bytes.find(p);
      int expected = given == c.bytes.end() ? -1 : given->second;
      ASSERT_EQ(read.image.At(p), expected) << c.name << " at " << p;
    }
  }
}

TEST(IntelHexReading, RefusesBadFilesWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  // Appended to most of the bad texts, so that a missing end record can't be what gets them
  // refused.
  const std::string end = ":00000001FF\r\n";
  const Case cases[] = {
      {"no colon", "0100000042BD\r\n" + end, "Bad HEX record at line 1."},
      {"odd digit count", ":0100000042B\r\n" + end, "Bad HEX record at line 1."},
      {"not a digit", ":01000000G2BD\r\n" + end, "Bad HEX record at line 1."},
      {"too short", ":00000001\r\n", "Bad HEX record at line 1."},
      {"count too large", "\r\n:0200000042BC\r\n" + end, "Bad HEX record at line 2."},
      {"count too small", ":00000000424242\r\n" + end, "Bad HEX record at line 1."},
      {"anything but blanks after the last digit", ":0100000042BD ;\r\n" + end,
       "Bad HEX record at line 1."},
      {"a byte-order mark on a later line", "\r\n\xEF\xBB\xBF:0100000042BD\r\n" + end,
       "Bad HEX record at line 2."},
      {"unknown type", ":00000006FA\r\n" + end, "Bad HEX record at line 1."},
      {"end record with data", ":0100000142BC\r\n", "Bad HEX record at line 1."},
      {"address record of 1 byte", ":0100000400FB\r\n" + end, "Bad HEX record at line 1."},
      {"start record of 2 bytes", ":020000050000F9\r\n" + end, "Bad HEX record at line 1."},
      {"linear address record with an offset", ":021234040000B4\r\n" + end,
       "Bad HEX record at line 1."},
      {"segment address record with an offset", ":0100000042BD\r\n:021234020000B6\r\n" + end,
       "Bad HEX record at line 2."},
      {"a very long line", ":" + std::string(5000, '0') + "\r\n" + end,
       "Bad HEX record at line 1."},
      {"checksum", ":0100000042BC\r\n" + end, "HEX checksum error at line 1."},
      {"checksum at line 12", std::string(11, '\n') + ":0100000042BE\r\n" + end,
       "HEX checksum error at line 12."},
      {"no end record", ":0100000042BD\r\n", "HEX file has no end record."},
      {"nothing but blank lines", "\r\n\r\n", "HEX file has no end record."},
      {"beyond the buffer", ":0100100042AD\r\n:020000040008F2\r\n:0100000042BD\r\n" + end,
       "HEX data beyond the buffer at 080000."},
      {"the lowest byte beyond the buffer",
       ":020000040009F1\r\n:0100000042BD\r\n:020000040008F2\r\n:0200100042426A\r\n" + end,
       "HEX data beyond the buffer at 080010."},
      {"overlap", ":0201A00011222A\r\n:0101A100332A\r\n" + end,
       "Overlapping HEX data at 0001a1."},
      {"a fault before a later overlap", ":0100000042BD\r\n:0100000043BC\r\n:0\r\n" + end,
       "Bad HEX record at line 3."},
  };
  for (const auto& c : cases) {
    // The default sizes matter here: an 8 KiB device and a buffer ending at 0x80000. In the cases
    // beyond the buffer the bytes lie in different 8 KiB windows, so no base can bring them back
    // inside.
    StagedRead read(DataFileFormat::IntelHex, c.text);
    EXPECT_EQ(read.fault, c.fault) << c.name;
  }
}

}  // namespace
