// libFuzzer's entry for the type library editor target; the body is FuzzTypeEditor
// (type_editor_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/type_editor_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzTypeEditor, data, size);
}
