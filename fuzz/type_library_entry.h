// The type library loader under a fuzzer: the input is TYPEFILE.VLK. Every record
// loaded is selected and shown on the status panel, the editor pages through the
// whole library, and the library is saved again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first broken invariant, or the empty text.
std::string FuzzTypeLibrary(const uint8_t* data, size_t size);
