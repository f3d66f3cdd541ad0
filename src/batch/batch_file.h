// The data file of a velkor-batch run, checked before the device is touched: the form
// it is taken in (--format, else its name), its content against that form, and a raw
// file's size against the range. Works on what was read of FILE; changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_options.h"
#include "core/context.h"
#include "files/data_file_format.h"

// The name "-": standard input to load from, or standard output to save to.
bool IsStandardStream(const std::string& name);

// The label of FILE in the run's lines: its name, or "standard input" (or for a FILE
// saved to, "standard output") for "-".
std::string FileLabel(const BatchOptions& options);

// The form FILE is read or written in: --format's, else its name's.
DataFileFormat FormOfFile(const BatchOptions& options);

// Whether FILE's content, which begins with start, agrees with the form it is read as:
// a file taken as raw by its name must not begin with a text record (it would be burnt
// as its text), and one read as a text form (by its name or --format) must begin with a
// record of that form, after blanks and leading comments. False with error, FILE named
// label, otherwise.
bool ContentAgreesWithForm(std::string_view start, const std::string& label,
                           const BatchOptions& options, std::string& error);

// For a raw FILE of fileBytes named label: false with error when it is longer than the
// range (unless --ignore-size); a note when it is shorter (the rest of the range is
// taken as FF). With --lane the range takes N bytes of the file for each of its own.
bool RawBytesFitRange(const ProgramState& s, int64_t fileBytes, const std::string& label,
                      const BatchOptions& options, std::string& error, std::string& note);
// After a HEX or S-record FILE has loaded: false with error when its records hold data
// beyond the range (unless --ignore-size, which leaves that data out).
bool RecordsFitRange(const Context& ctx, const BatchOptions& options, std::string& error);
// False, with error ("FILE is a directory", "FILE is not a regular file"), when name
// is there but is not a regular file: neither loaded nor replaced, nor "not found".
bool NamesFileOrNothing(Context& ctx, const std::string& name, std::string& error);
