// The record sniff: a line is taken to be a record when its form's parser finds it
// good (a data, address, count or end record with its checksum right).
#include "files/record_sniff.h"

#include <algorithm>
#include <string>

#include "files/intel_hex.h"
#include "files/record_text.h"
#include "files/s_records.h"
#include "files/staged_image.h"

namespace {

// More than the longest record line (255 data bytes and its fields, as digits).
constexpr int kStartBytes = 1024;

struct NumberedLine {
  int number = 0;  // from 1; 0 when the text has no such line
  std::string_view text;
  bool ended = false;  // false for a last line that the end of the text may have cut
};

// The first line that is neither blank nor a comment, without its line end and the
// blanks after its last digit.
NumberedLine FirstRecordLine(std::string_view text) {
  text = WithoutByteOrderMark(text);
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    ++number;
    std::string_view line = text.substr(start, end - start);
    const bool ended = end < text.size();
    start = end + 1;
    line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (IsCommentLine(line)) continue;
    return {number, line, ended};
  }
  return {};
}

LineVerdict VerdictOf(DataFileFormat format, std::string_view line) {
  StagedImage scratch(1, 1);
  RecordParse parse(scratch);
  return format == DataFileFormat::SRecord ? ParseSRecordLine(line, parse)
                                           : ParseIntelHexLine(line, parse);
}

bool IsRecord(DataFileFormat format, std::string_view line) {
  const LineVerdict verdict = VerdictOf(format, line);
  return verdict == LineVerdict::Good || verdict == LineVerdict::End;
}

}  // namespace

std::optional<DataFileFormat> RecordFormatAtStart(std::string_view text) {
  const std::string_view record = FirstRecordLine(text).text;
  for (DataFileFormat format : {DataFileFormat::IntelHex, DataFileFormat::SRecord}) {
    if (!record.empty() && record[0] == LeadingMarker(format) && IsRecord(format, record)) {
      return format;
    }
  }
  return std::nullopt;
}

std::optional<int> FirstLineNotARecord(DataFileFormat format, std::string_view text) {
  const NumberedLine line = FirstRecordLine(text);
  if (line.number == 0) return std::nullopt;
  if (line.text[0] != LeadingMarker(format)) return line.number;
  // A line the end of the text cut is left to the load, which reads the whole file.
  if (!line.ended || VerdictOf(format, line.text) != LineVerdict::Bad) return std::nullopt;
  return line.number;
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
