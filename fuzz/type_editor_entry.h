// The type library editor under a fuzzer: the input is TYPEFILE.VLK, loaded, then
// shown in the editor. The first byte after the last whole record (0 to 8) says how
// many fields of the first row the cursor moves across before Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first broken invariant, or the empty text.
std::string FuzzTypeEditor(const uint8_t* data, size_t size);
