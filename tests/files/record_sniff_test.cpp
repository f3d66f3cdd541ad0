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
      {"; made by a tool\r\n#\r\n:00000001FF\r\n", DataFileFormat::IntelHex},  // comments
      {"\xEF\xBB\xBF# made by a tool\nS9030000FC\n", DataFileFormat::SRecord},
      {"SX", std::nullopt},
      {std::string("\x00\x01:00000001FF", 13), std::nullopt},        // a binary image
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordFormatAtStart(c.text), c.form) << c.text;
}

// The first line past blanks and leading comments that is not shaped as a record of the
// form, by its number; a wrong checksum and a line the text's end may have cut are left
// to the load.
TEST(RecordSniff, TheFirstLineThatIsNotARecordIsNumbered) {
  struct Case {
    DataFileFormat form;
    std::string text;
    std::optional<int> line;
  };
  const Case cases[] = {
      {DataFileFormat::IntelHex, ":0100000041BE\r\n:00000001FF\r\n", std::nullopt},
      {DataFileFormat::IntelHex, "<!DOCTYPE html>\n<html>\n", 1},
      {DataFileFormat::IntelHex, "\xEF\xBB\xBF\r\n\r\n<html>\n", 3},
      {DataFileFormat::IntelHex, "; tool\r\n# date\r\n:00000001FF\r\n", std::nullopt},
      {DataFileFormat::IntelHex, "; tool\r\n<html>\r\n", 2},
      {DataFileFormat::IntelHex, ":0100000041BF\r\n", std::nullopt},  // checksum: the load's
      {DataFileFormat::IntelHex, ":01000000", std::nullopt},            // perhaps cut
      {DataFileFormat::IntelHex, "S9030000FC\r\n", 1},
      {DataFileFormat::SRecord, "S9030000FC\r\n", std::nullopt},
      {DataFileFormat::SRecord, ":00000001FF\r\n", 1},
      {DataFileFormat::SRecord, "SX\n", 1},
      {DataFileFormat::SRecord, std::string("\x00\x01S9", 4), 1},  // a binary image
      {DataFileFormat::SRecord, " \n\n", std::nullopt},             // for the load to refuse
  };
  for (const Case& c : cases) EXPECT_EQ(FirstLineNotARecord(c.form, c.text), c.line) << c.text;
}

}  // namespace
