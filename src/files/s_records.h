// S-records: reading one record line, and writing an image as records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/record_text.h"

// Checks one record line (without its line end) and stages its data bytes.
LineVerdict ParseSRecordLine(std::string_view line, RecordParse& parse);
// The image as an S0 header holding header (cut to 40 bytes), 16-byte data records from
// address 0 (S1, S2 or S3 as the highest address needs) leaving out records that are all
// 0xFF (but, of an image that is all 0xFF, the one holding byte blankRecordAt), a count
// record and the matching end record; upper-case digits, CRLF line ends.
std::string WriteSRecords(std::span<const uint8_t> image, std::string_view header,
                          size_t blankRecordAt = 0);
