// The record sniff: a line is taken to be a record when its form's parser finds it
// good (a data, address, count or end record with its checksum right).
#include "files/record_sniff.h"

#include <string>

#include "files/intel_hex.h"
#include "files/record_text.h"
#include "files/s_records.h"
#include "files/staged_image.h"

namespace {

// More than the longest record line (255 data bytes and its fields, as digits).
constexpr int kStartBytes = 1024;

// The first line that holds more than blanks, without its line end.
std::string_view FirstLine(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsLeadingBlank(text[start])) ++start;
  const size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool IsRecord(DataFileFormat format, std::string_view line) {
  StagedImage scratch(1, 1);
  RecordParse parse(scratch);
  const LineVerdict verdict = format == DataFileFormat::SRecord ? ParseSRecordLine(line, parse)
                                                                : ParseIntelHexLine(line, parse);
  return verdict == LineVerdict::Good || verdict == LineVerdict::End;
}

}  // namespace

std::optional<DataFileFormat> RecordFormatAtStart(std::string_view text) {
  const std::string_view line = FirstLine(WithoutByteOrderMark(text));
  // Trailing blanks after the last digit are not part of the record.
  const std::string_view record = line.substr(0, line.find_last_not_of(" \t") + 1);
  for (DataFileFormat format : {DataFileFormat::IntelHex, DataFileFormat::SRecord}) {
    if (!record.empty() && record[0] == LeadingMarker(format) && IsRecord(format, record)) {
      return format;
    }
  }
  return std::nullopt;
}

char FirstNonBlankByte(std::string_view text) {
  for (char c : WithoutByteOrderMark(text)) {
    if (!IsLeadingBlank(c)) return c;
  }
  return '\0';
}

std::string FileStart(Context& ctx, const std::string& name) {
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(name);
  if (!file) return {};
  std::string start(kStartBytes, '\0');
  int got = 0;
  while (got < kStartBytes) {
    const int n = file->Read(reinterpret_cast<uint8_t*>(start.data()) + got, kStartBytes - got);
    if (n <= 0) break;
    got += n;
  }
  start.resize(static_cast<size_t>(got));
  return start;
}
