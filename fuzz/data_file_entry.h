// The data file loader under a fuzzer: the input is a data file, loaded at start-up
// for a device of a size the first byte picks, then saved again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte picks the set-up (bits 0..2: size code 13 + value modulo 7, bits 3..4:
// an image of 2, 1, 3 or 4 blocks, bit 5: reads fail after the second byte times 1024
// bytes, bits 6 and 7 both set: the image's checksum is computed after the load); the
// rest is the file (from the third byte when bit 5 is set). Returns the first broken
// invariant, or the empty text.
std::string FuzzDataFile(const uint8_t* data, size_t size);
