// libFuzzer's entry for the program target; the body is FuzzProgram
// (program_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/program_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzProgram, data, size);
}
