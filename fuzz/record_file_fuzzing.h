// What the Intel HEX and S-record fuzz targets share: a text data file loaded through
// the data file command, and then saved and loaded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/data_file_format.h"

// The first byte picks the set-up (bits 0..2: size code 13 + value modulo 7, bits 3..4:
// an image of 64, 32, 2 or 1 blocks); the rest is the file, named for the format.
// Returns the first broken invariant, or the empty text.
std::string FuzzRecordFile(DataFileFormat format, const uint8_t* data, size_t size);
