// Which form a data file takes: a raw image, Intel HEX or S-records. The name's
// extension decides: a file named for a text form is read as that form and refused when
// its content is not, never taken as raw bytes; any other name is a raw image.
#pragma once

#include <string_view>

enum class DataFileFormat { Raw, IntelHex, SRecord };

// The form a name's extension (case-blind) asks for; Raw for every other name.
DataFileFormat FormatOfName(std::string_view name);
// The byte a record of the text form starts with: ':' or 'S'.
char LeadingMarker(DataFileFormat format);
// Whether a line is a comment, which tools write before the first record: it begins
// with ';' or '#'. Anywhere after the first record such a line is a bad record.
constexpr bool IsCommentLine(std::string_view line) {
  return !line.empty() && (line[0] == ';' || line[0] == '#');
}
// Whether a blank that may come before the first record.
constexpr bool IsLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The UTF-8 byte-order mark some editors write at the start of a text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The start of a text form's file without its byte-order mark, if it has one.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}
