// Which form a data file takes: a raw image, Intel HEX or S-records. The name's
// extension proposes a text form and the file's first non-blank byte confirms it;
// anything else is a raw image.
#pragma once

#include <string_view>

enum class DataFileFormat { Raw, IntelHex, SRecord };

// The form a name's extension (case-blind) asks for; Raw for every other name.
DataFileFormat FormatOfName(std::string_view name);
// The byte a file of the text form starts with (after blanks): ':' or 'S'.
char LeadingMarker(DataFileFormat format);
// Whether a blank that may come before the first record.
constexpr bool IsLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The UTF-8 byte-order mark some editors write at the start of a text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The start of a text form's file without its byte-order mark, if it has one.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}
