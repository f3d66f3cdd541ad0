// libFuzzer's entry for the type library target; the body is FuzzTypeLibrary
// (type_library_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/type_library_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzTypeLibrary, data, size);
}
