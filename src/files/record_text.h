// Reading the records of a text data file (Intel HEX or S-records): the file comes in
// pieces, is cut into lines, and each line goes to its form's record parser; the
// reader counts the lines, ignores what follows the end record and turns a fault into
// the line for the operator. The whole file is read before anything is decided.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/data_file_format.h"
#include "files/staged_image.h"

// What one line is to its form.
enum class LineVerdict { Good, End, Bad, ChecksumError };

// The state one file's records share: where their bytes go and what the address and
// count records have set so far.
struct RecordParse {
  explicit RecordParse(StagedImage& into) : image(into) {}
  StagedImage& image;
  uint64_t addressBase = 0;   // Intel HEX: set by the extended address records
  bool segmented = false;     // Intel HEX: the base is a segment's, offsets wrap in 64 KiB
  uint64_t dataRecords = 0;   // S-records: data records so far, for the count record
  bool lastWasCount = false;  // S-records: the last record so far is a matching count
};

// The bytes a line's hexadecimal digits stand for; false on an odd count or a non-digit.
constexpr size_t kMaxLineBytes = 520;
bool DecodeHexDigits(std::string_view digits, std::array<uint8_t, kMaxLineBytes>& bytes,
                     size_t& count);

class RecordTextReader {
 public:
  RecordTextReader(DataFileFormat format, StagedImage& image);
  // Takes the next piece of the file.
  void Feed(const char* text, size_t size);
  // After the last piece: the fault for the operator, or the empty text when the whole
  // file is good and its bytes may be copied in.
  std::string Finish();
  // After a good Finish: the base taken off the addresses (0 when none was).
  uint64_t Base() const { return base_; }

 private:
  void TakeLine(std::string_view line);

  DataFileFormat format_;
  RecordParse parse_;
  std::string partial_;
  int lineNumber_ = 0;
  bool ended_ = false;
  bool recordSeen_ = false;  // comment lines are skipped only before the first record
  std::string fault_;
  uint64_t base_ = 0;
};

// The whole text at once; the fault, or the empty text when it is good.
std::string ReadRecordText(DataFileFormat format, std::string_view text, StagedImage& image,
                           uint64_t* base = nullptr);
