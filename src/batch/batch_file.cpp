// The batch run's file checks: a look at the file's first bytes for its form, and its
// size (asked, counted only where the file system cannot tell); the load itself is the
// data file routine's.
#include "batch/batch_file.h"

#include <vector>

#include "files/record_sniff.h"
#include "core/hex_string.h"

namespace {

constexpr const char* FormText(DataFileFormat format) {
  return format == DataFileFormat::SRecord ? "S-records" : "Intel HEX";
}
constexpr const char* RecordText(DataFileFormat format) {
  return format == DataFileFormat::SRecord ? "an S-record" : "an Intel HEX record";
}
constexpr const char* FormOption(DataFileFormat format) {
  return format == DataFileFormat::SRecord ? "srec" : "hex";
}

// "000000-007fff": the range as the outcome line writes addresses.
std::string RangeText(const ProgramState& s) {
  return HexString(s.startAddress, 6) + "-" + HexString(s.endAddress, 6);
}

}  // namespace

bool NamesFileOrNothing(Context& ctx, const std::string& name, std::string& error) {
  switch (ctx.files.Kind(name)) {
    case EntryKind::Missing:
    case EntryKind::File:
      return true;
    case EntryKind::Directory:
      error = name + " is a directory";
      return false;
    case EntryKind::Other:
      error = name + " is not a regular file";
      return false;
  }
  return true;
}

DataFileFormat FormOfFile(const BatchOptions& options) {
  return options.format ? *options.format : FormatOfName(options.file.value_or(""));
}

bool ContentAgreesWithForm(Context& ctx, const BatchOptions& options, std::string& error) {
  const std::string start = FileStart(ctx, *options.file);
  const DataFileFormat form = FormOfFile(options);
  if (form != DataFileFormat::Raw) {
    const std::optional<int> line = FirstLineNotARecord(form, start);
    if (!line) return true;
    error = *options.file + ": line " + std::to_string(*line) + " is not " + RecordText(form) +
            " (--format raw loads its bytes)";
    return false;
  }
  if (options.format) return true;
  const std::optional<DataFileFormat> records = RecordFormatAtStart(start);
  if (!records) return true;
  error = *options.file + " reads as " + FormText(*records) + " (--format " +
          FormOption(*records) + " loads its records, --format raw its text)";
  return false;
}

bool LoadsAsRaw(const BatchOptions& options) { return FormOfFile(options) == DataFileFormat::Raw; }

std::optional<int64_t> FileBytes(Context& ctx, const std::string& name) {
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(name);
  if (!file) return std::nullopt;
  if (const std::optional<int64_t> size = file->Size()) return size;
  std::vector<uint8_t> piece(65536);
  int64_t total = 0;
  for (;;) {
    const int got = file->Read(piece.data(), static_cast<int>(piece.size()));
    if (got < 0) return std::nullopt;
    if (got == 0) return total;
    total += got;
  }
}

bool RawFileFitsRange(Context& ctx, const BatchOptions& options, std::string& error,
                      std::string& note) {
  const ProgramState& s = ctx.state;
  const std::optional<int64_t> bytes = FileBytes(ctx, *options.file);
  if (!bytes) return true;  // the load reports a file it cannot read
  const int64_t takes = int64_t{s.endAddress} - s.startAddress + 1;
  const std::string holds = *options.file + " holds " + std::to_string(*bytes) +
                            " bytes; the range " + RangeText(s) + " takes " +
                            std::to_string(takes);
  if (*bytes > takes && !options.ignoreSize) {
    error = holds + " (--ignore-size takes the first " + std::to_string(takes) + ")";
    return false;
  }
  if (*bytes < takes && !options.quiet) note = holds + " (the rest is taken as FF)";
  return true;
}

bool RecordsFitRange(const Context& ctx, const BatchOptions& options, std::string& error) {
  const ProgramState& s = ctx.state;
  const std::optional<int32_t> beyond = s.lastOutcome.dataBeyondRange;
  if (!beyond || options.ignoreSize) return true;
  error = *options.file + " has data at " + HexString(*beyond, 6) + ", beyond the range " +
          RangeText(s) + " (--ignore-size leaves it out)";
  return false;
}
