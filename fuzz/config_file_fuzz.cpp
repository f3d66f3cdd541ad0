// libFuzzer's entry for the config file target; the body is FuzzConfigFile
// (config_file_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/config_file_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzConfigFile, data, size);
}
