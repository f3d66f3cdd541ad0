// The S-record fuzz entry.
#include "fuzz/s_records_entry.h"

#include "fuzz/record_file_fuzzing.h"

std::string FuzzSRecords(const uint8_t* data, size_t size) {
  return FuzzRecordFile(DataFileFormat::SRecord, data, size);
}
