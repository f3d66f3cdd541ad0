// Intel HEX: reading one record line, and writing an image as records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/record_text.h"

// Checks one record line (without its line end) and stages its data bytes.
LineVerdict ParseIntelHexLine(std::string_view line, RecordParse& parse);
// The image as 16-byte data records from address 0, leaving out records that are all
// 0xFF (but, of an image that is all 0xFF, the one holding byte blankRecordAt), with an
// extended linear address record wherever the address passes a 64 KiB boundary, and an
// end record; upper-case digits, CRLF line ends.
std::string WriteIntelHex(std::span<const uint8_t> image, size_t blankRecordAt = 0);
