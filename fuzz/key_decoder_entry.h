// The terminal key decoder under a fuzzer: the input is what a terminal sends, with
// the quiet times between the bytes marked in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every byte is fed to the decoder, except 0xFF: it and the byte after it stand for
// that many milliseconds without input (0xFF is no UTF-8 byte, and the decoder drops
// it as it drops 0xFE). Returns the first broken invariant, or the empty text.
std::string FuzzKeyDecoder(const uint8_t* data, size_t size);
