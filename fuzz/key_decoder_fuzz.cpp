// libFuzzer's entry for the key decoder target; the body is FuzzKeyDecoder
// (key_decoder_entry.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/key_decoder_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunFuzzEntry(FuzzKeyDecoder, data, size);
}
