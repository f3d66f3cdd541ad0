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
