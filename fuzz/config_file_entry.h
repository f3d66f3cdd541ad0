// The configuration loader under a fuzzer: the input is CONFIG.VLK, read at start-up
// beside the seed type library and data file; then saved and read once more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Returns the first broken invariant, or the empty text.
std::string FuzzConfigFile(const uint8_t* data, size_t size);
