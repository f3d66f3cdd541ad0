// The record sniff: which text form a file's first bytes begin with, if any.
#include "files/record_sniff.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RecordSniff, TheFirstLineDecides) {
  struct Case {
    std::string text;
    std::optional<DataFileFormat> form;
  };
  const Case cases[] = {
      {":0100000041BE\r\n:00000001FF\r\n", DataFileFormat::IntelHex},
      {"\xEF\xBB\xBF:00000001FF\n", DataFileFormat::IntelHex},      // after a byte-order mark
      {"\r\n  \t\n:00000001FF \t\n", DataFileFormat::IntelHex},      // blanks around it
      {"S00600004844521B\r\nS9030000FC\r\n", DataFileFormat::SRecord},
      {"\xEF\xBB\xBFS9030000FC", DataFileFormat::SRecord},
      {":0100000041BF\r\n", std::nullopt},                            // its checksum is wrong
      {":HELLO\r\n", std::nullopt},
      {"Some text\n:00000001FF\n", std::nullopt},                    // not the first line
      {"SX", std::nullopt},
      {std::string("\x00\x01:00000001FF", 13), std::nullopt},        // a binary image
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordFormatAtStart(c.text), c.form) << c.text;
}

TEST(RecordSniff, FirstNonBlankByteSkipsTheByteOrderMark) {
  EXPECT_EQ(FirstNonBlankByte("\xEF\xBB\xBF \r\n:"), ':');
  EXPECT_EQ(FirstNonBlankByte("  S1"), 'S');
  EXPECT_EQ(FirstNonBlankByte(" \n"), '\0');
}

}  // namespace
