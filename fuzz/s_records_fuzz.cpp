// libFuzzer's entry for the s_records target; the body is FuzzSRecords
// (s_records_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/s_records_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzSRecords, data, size);
}
