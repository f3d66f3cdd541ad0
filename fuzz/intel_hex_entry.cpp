// The Intel HEX fuzz entry.
#include "fuzz/intel_hex_entry.h"

#include "fuzz/record_file_fuzzing.h"

std::string FuzzIntelHex(const uint8_t* data, size_t size) {
  return FuzzRecordFile(DataFileFormat::IntelHex, data, size);
}
