// Telling from a file's first bytes whether it holds text records: the first non-blank
// line, after a UTF-8 byte-order mark, checked by each text form's record parser. Used
// to refuse a file whose name says raw image but whose content is Intel HEX or
// S-records. Reads only what it is given; stages nothing that is kept.
#pragma once

#include <optional>
#include <string_view>

#include "core/context.h"
#include "files/data_file_format.h"

// The text form whose valid record line the text begins with (blank lines and a
// byte-order mark skipped); nothing when it begins with neither.
std::optional<DataFileFormat> RecordFormatAtStart(std::string_view text);

// The first non-blank byte of the text after a byte-order mark; 0 when there is none.
char FirstNonBlankByte(std::string_view text);

// The first bytes of the named file, as many as a record line can take and more; the
// empty text when it cannot be read.
std::string FileStart(Context& ctx, const std::string& name);
