// The S-record reader under a fuzzer: the input is a data file of that form, loaded for
// a device and a buffer the first byte picks, then saved and loaded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The set-up byte and the invariants are FuzzRecordFile's (record_file_fuzzing.h).
// Returns the first broken invariant, or the empty text.
std::string FuzzSRecords(const uint8_t* data, size_t size);
