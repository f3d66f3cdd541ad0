// The batch run's file checks: a look at FILE's first bytes for its form, and its size
// against the range; the reading and placing of FILE is the batch image's.
#include "batch/batch_file.h"

#include "files/record_sniff.h"
#include "core/hex_string.h"

namespace {

// Tests only for SRecord, so Raw would come out as Intel HEX here and in the two functions below;
// ContentAgreesWithForm asks RecordText only after ruling Raw out.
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
    // A missing name passes: ReadBatchImage reports it with its own text when the file is to be
    // loaded.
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

bool IsStandardStream(const std::string& name) { return name == "-"; }

std::string FileLabel(const BatchOptions& options) {
  // Without a FILE the name is empty, which is not "-", so the label is empty too.
  const std::string& name = options.file.value_or("");
  if (!IsStandardStream(name)) return name;
  return CommandRow(options.command).file == FileUse::Saved ? "standard output"
                                                            : "standard input";
}

DataFileFormat FormOfFile(const BatchOptions& options) {
  return options.format ? *options.format : FormatOfName(options.file.value_or(""));
}

bool ContentAgreesWithForm(std::string_view start, const std::string& label,
                           const BatchOptions& options, std::string& error) {
  const DataFileFormat form = FormOfFile(options);
  if (form != DataFileFormat::Raw) {
    const std::optional<int> line = FirstLineNotARecord(form, start);
    // No line number means that no line of start was found to break the form; otherwise the number
    // goes into the error.
    if (!line) return true;
    error = label + ": line " + std::to_string(*line) + " is not " + RecordText(form) +
            " (--format raw loads its bytes)";
    return false;
  }
  // Only a raw form gets this far. Given by --format it is taken at its word, so a HEX file can be
  // loaded as its text; only a raw form that came from the name is checked for records.
  if (options.format) return true;
  const std::optional<DataFileFormat> records = RecordFormatAtStart(start);
  if (!records) return true;
  error = label + " reads as " + FormText(*records) + " (--format " +
          FormOption(*records) + " loads its records, --format raw its text)";
  return false;
}

bool RawBytesFitRange(const ProgramState& s, int64_t fileBytes, const std::string& label,
                      const BatchOptions& options, std::string& error, std::string& note) {
  const int64_t width = options.lane ? options.lane->width : 1;
  // The end address belongs to the range, hence the + 1, and the sum is widened to 64 bits before
  // the subtraction. For 000000-007fff with --lane 0/2 it is 32768 * 2 = 65536 bytes of FILE.
  const int64_t takes = (int64_t{s.endAddress} - s.startAddress + 1) * width;
  const std::string holds = label + " holds " + std::to_string(fileBytes) +
                            " bytes; the range " + RangeText(s) + " takes " +
                            std::to_string(takes);
  if (fileBytes > takes && !options.ignoreSize) {
    error = holds + " (--ignore-size takes the first " + std::to_string(takes) + ")";
    return false;
  }
  // --quiet drops only this note, never the error above. When there is nothing to note, the
  // caller's note keeps what it held.
  if (fileBytes < takes && !options.quiet) note = holds + " (the rest is taken as FF)";
  return true;
}

bool RecordsFitRange(const Context& ctx, const BatchOptions& options, std::string& error) {
  const ProgramState& s = ctx.state;
  // Read from the last outcome, where LoadChipBytes puts it, so this has to run after the load and
  // before another operation replaces that outcome.
  const std::optional<int32_t> beyond = s.lastOutcome.dataBeyondRange;
  if (!beyond || options.ignoreSize) return true;
  error = FileLabel(options) + " has data at " + HexString(*beyond, 6) + ", beyond the range " +
          RangeText(s) + " (--ignore-size leaves it out)";
  return false;
}
