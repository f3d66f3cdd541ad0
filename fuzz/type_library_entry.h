// The type library loader under a fuzzer: the input is TYPEFILE.VLK. Every record
// loaded is selected, and the library is saved again. A byte 0xE0 to 0xE7 after the
// last whole record asks for more (bit 0: the editor's first page; bit 1: the first
// three selections and the last shown on the status panel, each with a checksum;
// bit 2: the editor with every field of its first row under the cursor in turn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first broken invariant, or the empty text.
std::string FuzzTypeLibrary(const uint8_t* data, size_t size);
