// Lines, line numbers and the operator's texts for the text data file forms.
#include "files/record_text.h"

#include <cstdio>

#include "files/intel_hex.h"
#include "files/s_records.h"

namespace {

// The texts of one form's faults; %d is a line number, %06llx a file address.
struct FaultTexts {
  const char* badRecord;
  const char* checksumError;
  const char* beyondBuffer;
  const char* overlap;
  const char* noEnd;
};

constexpr FaultTexts kHexTexts = {
    "Bad HEX record at line %d.", "HEX checksum error at line %d.",
    "HEX data beyond the buffer at %06llx.", "Overlapping HEX data at %06llx.",
    "HEX file has no end record."};
constexpr FaultTexts kSRecordTexts = {
    "Bad S-record at line %d.", "S-record checksum error at line %d.",
    "S-record data beyond the buffer at %06llx.", "Overlapping S-record data at %06llx.",
    "S-record file has no end record."};

const FaultTexts& TextsOf(DataFileFormat format) {
  return format == DataFileFormat::SRecord ? kSRecordTexts : kHexTexts;
}

// No record line is longer than this; a longer one is refused before it grows further.
constexpr size_t kMaxLineLength = 1100;

template <typename T>
std::string Format(const char* pattern, T value) {
  char text[80];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A line with nothing but blanks (and the Ctrl-Z that may end a file) on it.
bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\x1A') return false;
  }
  return true;
}

// What may follow a record's last digit: the CR of the line end, the spaces and tabs
// some tools leave there, and the Ctrl-Z that may end a file.
bool IsTrailing(char c) { return c == '\r' || c == ' ' || c == '\t' || c == '\x1A'; }

// The line without what may follow its last digit.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsTrailing(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

bool DecodeHexDigits(std::string_view digits, std::array<uint8_t, kMaxLineBytes>& bytes,
                     size_t& count) {
  if (digits.size() % 2 != 0 || digits.size() / 2 > bytes.size()) return false;
  count = digits.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    int high = HexValue(digits[2 * i]);
    int low = HexValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

RecordTextReader::RecordTextReader(DataFileFormat format, StagedImage& image)
    : format_(format), parse_(image) {}

void RecordTextReader::Feed(const char* text, size_t size) {
  for (size_t i = 0; i < size && !ended_ && fault_.empty(); ++i) {
    if (text[i] == '\n') {
      TakeLine(partial_);
      partial_.clear();
    } else if (partial_.size() < kMaxLineLength) {
      partial_.push_back(text[i]);
    } else {
      ++lineNumber_;
      fault_ = Format(TextsOf(format_).badRecord, lineNumber_);
    }
  }
}

// Counts the line and hands it to its form unless it is blank, or a comment before the
// first record. A byte-order mark that some editors put at the start of a text file is
// not part of the first record.
void RecordTextReader::TakeLine(std::string_view line) {
  ++lineNumber_;
  if (lineNumber_ == 1) line = WithoutByteOrderMark(line);
  line = Trimmed(line);
  if (IsBlankLine(line) || (!recordSeen_ && IsCommentLine(line))) return;
  recordSeen_ = true;
  LineVerdict verdict = format_ == DataFileFormat::SRecord ? ParseSRecordLine(line, parse_)
                                                           : ParseIntelHexLine(line, parse_);
  switch (verdict) {
    case LineVerdict::Good:
      break;
    case LineVerdict::End:
      ended_ = true;
      break;
    case LineVerdict::Bad:
      fault_ = Format(TextsOf(format_).badRecord, lineNumber_);
      break;
    case LineVerdict::ChecksumError:
      fault_ = Format(TextsOf(format_).checksumError, lineNumber_);
      break;
  }
}

std::string RecordTextReader::Finish() {
  if (!ended_ && fault_.empty() && !partial_.empty()) TakeLine(partial_);
  partial_.clear();
  if (!fault_.empty()) return fault_;
  const FaultTexts& texts = TextsOf(format_);
  // A file that ends with a count record that matched ends as with an end record.
  if (!ended_ && !parse_.lastWasCount) return texts.noEnd;
  StagingOutcome outcome = parse_.image.Settle();
  auto address = static_cast<unsigned long long>(outcome.address);
  switch (outcome.fault) {
    case StagingFault::None:
      break;
    case StagingFault::BeyondBuffer:
      return Format(texts.beyondBuffer, address);
    case StagingFault::Overlap:
      return Format(texts.overlap, address);
  }
  base_ = outcome.base;
  return "";
}

std::string ReadRecordText(DataFileFormat format, std::string_view text, StagedImage& image,
                           uint64_t* base) {
  RecordTextReader reader(format, image);
  reader.Feed(text.data(), text.size());
  std::string fault = reader.Finish();
  if (base != nullptr) *base = reader.Base();
  return fault;
}
