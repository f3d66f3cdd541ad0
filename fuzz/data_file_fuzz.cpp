// libFuzzer's entry for the data file target; the body is FuzzDataFile
// (data_file_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/data_file_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzDataFile, data, size);
}
