// The type library loader under a fuzzer: the input is TYPEFILE.VLK. The first few
// records loaded and the last are selected, and the library is saved again. A byte
// 0xE2, 0xE3, 0xE6 or 0xE7 after the last whole record asks for the first three
// selections and the last shown on the status panel, with a checksum of the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first broken invariant, or the empty text.
std::string FuzzTypeLibrary(const uint8_t* data, size_t size);
