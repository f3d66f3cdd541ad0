// libFuzzer's entry for the intel_hex target; the body is FuzzIntelHex
// (intel_hex_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/intel_hex_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzIntelHex, data, size);
}
