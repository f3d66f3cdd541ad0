// Telling from a file's first bytes whether it holds text records: the first line that
// is neither blank nor a leading comment, after a UTF-8 byte-order mark, checked by each
// text form's record parser. Used to refuse a file whose name says raw image but whose
// content is Intel HEX or S-records, and one named for a text form whose content is not.
// Reads only what it is given; stages nothing that is kept.
#pragma once

#include <optional>
#include <string_view>

#include "core/context.h"
#include "files/data_file_format.h"

// The text form whose valid record line the text begins with (blank lines and a
// byte-order mark skipped); nothing when it begins with neither.
std::optional<DataFileFormat> RecordFormatAtStart(std::string_view text);

// The number of the text's first line that is neither blank nor a leading comment, when
// that line is not shaped as a record of the form (a record whose checksum is wrong is
// one, for the load to report); nothing when it is, or when the text has no such line.
std::optional<int> FirstLineNotARecord(DataFileFormat format, std::string_view text);

// The first bytes of the named file, as many as a record line can take and more; the
// empty text when it cannot be read.
std::string FileStart(Context& ctx, const std::string& name);
