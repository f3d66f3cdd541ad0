// The table of velkor-batch's commands and what is made from it alone.
#include "batch/batch_commands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "batch/batch_comparisons.h"
#include "batch/batch_options.h"
#include "batch/batch_ports.h"
#include "batch/batch_run.h"
#include "batch/batch_sums.h"
#include "batch/type_choice.h"
#include "operations/blank_check.h"
#include "operations/check_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"

namespace {

// types [TEXT]: the library's lines, or those of the types TEXT matches; status 2 when
// it matches none.
int ListTypes(Context& ctx, const BatchOptions& options, BatchOutput& output) {
  // A missing TEXT and an empty one become the same empty string here, so the steps below need
  // only one test for "no text was given".
  const std::string text = options.typesText.value_or("");
  const std::vector<int16_t> entries = TypesMatching(ctx.state, text);
  // Finding nothing is an error only when there was a text to match. Without one, an empty result
  // falls through to TypeLines and the run still succeeds.
  if (entries.empty() && !text.empty()) {
    output.standardError += "velkor-batch: " + NoTypeMatches(text) + "\n";
    return BatchStatus::kSetUpError;
  }
  output.standardOutput += TypeLines(ctx.state, entries);
  return BatchStatus::kSuccess;
}

// A row's place is its command's enumerator value, and CommandRow indexes by it without a search,
// so a row can't be moved or inserted apart from its enumerator. Fields a row leaves out keep the
// defaults in BatchCommandRow: no routine, FileUse::None, traits off. Designated initializers must
// follow the order in which the struct declares its fields.
constexpr std::array<BatchCommandRow, static_cast<size_t>(BatchCommand::Count)> kRows{{
    {.name = "blank",
     .command = BatchCommand::Blank,
     .operation = [](Context& ctx, const BatchOptions&) { BlankCheck(ctx); },
     .enablesBeforeSocket = true,
     .help = "check that the device is blank"},
    {.name = "read",
     .command = BatchCommand::Read,
     .file = FileUse::Saved,
     .operation = RunRead,
     .showsCrc = true,
     .takesLane = true,
     .readsPasses = true,
     .help = "read the device and save the image to FILE"},
    {.name = "verify",
     .command = BatchCommand::Verify,
     .file = FileUse::Loaded,
     .operation = [](Context& ctx, const BatchOptions&) { VerifyDevice(ctx, VerifyMode::Verify); },
     .checksRange = true,
     .enablesBeforeSocket = true,
     .takesLane = true,
     .repeats = true,
     .help = "compare the device with FILE at 6 V"},
    {.name = "compare",
     .command = BatchCommand::Compare,
     .file = FileUse::Loaded,
     .operation = [](Context& ctx, const BatchOptions&) { VerifyDevice(ctx, VerifyMode::Compare); },
     .checksRange = true,
     .enablesBeforeSocket = true,
     .takesLane = true,
     .repeats = true,
     .help = "compare the device with FILE at 5 V"},
    {.name = "program",
     .command = BatchCommand::Program,
     .file = FileUse::Loaded,
     .operation = RunProgram,
     .checksRange = true,
     .enablesBeforeSocket = true,
     .calibrates = true,
     .programs = true,
     .countsFailedBytes = true,
     .takesLane = true,
     .repeats = true,
     .help = "program the device from FILE"},
    {.name = "auto",
     .command = BatchCommand::Auto,
     .file = FileUse::Loaded,
     .operation = RunAuto,
     .checksRange = true,
     .enablesBeforeSocket = true,
     .calibrates = true,
     .programs = true,
     .countsFailedBytes = true,
     .takesLane = true,
     .repeats = true,
     .help = "blank check, program and compare"},
    {.name = "crc",
     .command = BatchCommand::Crc,
     .file = FileUse::Optional,
     .operation = [](Context& ctx, const BatchOptions&) { ReadDevice(ctx); },
     .fileInsteadOfDevice = true,
     .showsCrc = true,
     .takesLane = true,
     .repeats = true,
     .help = "CRC-16 of the range, of FILE or else of the device"},
    {.name = "types",
     .command = BatchCommand::Types,
     .file = FileUse::TypeText,
     .alone = ListTypes,
     .needsTypeLibrary = true,
     .help = "list the type library, or the types TEXT matches"},
    {.name = "check",
     .command = BatchCommand::Check,
     .file = FileUse::Loaded,
     .operation = [](Context& ctx, const BatchOptions&) { CheckDevice(ctx); },
     .checksRange = true,
     .takesLane = true,
     .repeats = true,
     .help = "can the device take FILE without an erase?"},
    {.name = "diff",
     .command = BatchCommand::Diff,
     .file = FileUse::Loaded,
     .operation = RunDiff,
     .checksRange = true,
     .enablesBeforeSocket = true,
     .takesLane = true,
     .repeats = true,
     .help = "count and list every byte where the device differs from FILE"},
    {.name = "ports",
     .command = BatchCommand::Ports,
     .alone = ListParallelPorts,
     .help = "list this machine's parallel ports and the one velkor would use"},
    {.name = "porttest",
     .command = BatchCommand::PortTest,
     .alone = TestPort,
     .help = "does the port drive its data lines, and how fast is it? (no type)"},
    {.name = "sums",
     .command = BatchCommand::Sums,
     .file = FileUse::Loaded,
     .report = SumsLines,
     .takesLane = true,
     .repeats = true,
     .help = "CRC-16, CRC-32 and byte sum of FILE as it is and of the range"},
}};

// Each row stands at its command's place and runs exactly one kind of routine.
constexpr bool RowsAreWhole() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    const BatchCommandRow& row = kRows[i];
    // This catches swapped rows and a missing one. With a row too few, the last element is filled
    // with defaults and its command is 0, which is Blank: at i = 12, where Sums belongs, 0 differs
    // from 12 and the check fails.
    if (row.command != static_cast<BatchCommand>(i)) return false;
    // Each comparison counts as 0 or 1, so the sum is the number of routines set. The types row
    // gives 0 + 1 + 0 = 1 and passes; a row with none gives 0, and one with both an operation and
    // a report gives 2.
    const int routines = (row.operation != nullptr) + (row.alone != nullptr) +
                         (row.report != nullptr);
    if (routines != 1) return false;
    if (row.alone != nullptr && row.file != FileUse::None && row.file != FileUse::TypeText) {
      return false;  // a routine alone loads no file
    }
  }
  return true;
}
// GCC cannot compare a function's address with null in a constant expression when the
// undefined-behaviour sanitizer checks null pointers; every other build checks the rows.
#ifndef __SANITIZE_ADDRESS__
static_assert(RowsAreWhole(), "every command has its row, in the order of BatchCommand");
#endif

// The word after the name, as --help shows it.
const char* UsageWord(FileUse file) {
  // The words carry their own leading space, so a caller can append the result to the name
  // directly and a command that takes nothing gets no trailing blank.
  switch (file) {
    case FileUse::None: return "";
    case FileUse::Loaded:
    case FileUse::Saved: return " FILE";
    case FileUse::Optional: return " [FILE]";
    case FileUse::TypeText: return " [TEXT]";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // a compiler warn when a new FileUse is not handled.
  return "";
}

// What the completion offers after the name: a data file, a part number, or nothing.
const char* CompletionWord(FileUse file) {
  // Whether the file is read, written or optional makes no difference to completion, so those
  // three share one word, unlike in UsageWord.
  switch (file) {
    case FileUse::None: return "";
    case FileUse::Loaded:
    case FileUse::Saved:
    case FileUse::Optional: return " file";
    case FileUse::TypeText: return " type";
  }
  return "";
}

}  // namespace

// The span views the constant table itself, so it and pointers to its rows stay valid for the
// whole run.
std::span<const BatchCommandRow> BatchCommandRows() { return kRows; }

const BatchCommandRow& CommandRow(BatchCommand command) {
  // The index is not checked: command must be a real command, never Count.
  return kRows[static_cast<size_t>(command)];
}

const BatchCommandRow* FindCommandRow(std::string_view name) {
  for (const BatchCommandRow& row : kRows) {
    // The whole name must match, case included; abbreviations are not accepted. "port" finds
    // neither ports nor porttest.
    if (name == row.name) return &row;
  }
  return nullptr;
}

const char* BatchCommandName(BatchCommand command) { return CommandRow(command).name; }

bool TouchesDevice(const BatchOptions& options) {
  const BatchCommandRow& row = CommandRow(options.command);
  // Rows with a routine alone or a report stop here: types, ports, porttest and sums all give
  // false.
  if (row.operation == nullptr) return false;
  // Both halves are needed. crc with a FILE gives false and crc without one gives true, while
  // verify with a FILE still gives true because its row lacks the trait.
  return !(row.fileInsteadOfDevice && options.file);
}

std::string CommandUsageLines() {
  // The width of name and word together, not counting the two spaces put before them.
  constexpr size_t kColumn = 16;
  std::string lines;
  for (const BatchCommandRow& row : kRows) {
    std::string usage = std::string(row.name) + UsageWord(row.file);
    // Pads to the column but keeps at least one space before the help text, and never cuts.
    // "compare FILE" has 12 characters, so max(13, 16) pads it to 16; a usage of 16 would become
    // 17 and push its help one column to the right.
    usage.resize(std::max(usage.size() + 1, kColumn), ' ');
    lines += "  " + usage + row.help + "\n";
  }
  return lines;
}

std::string CommandCompletionLines() {
  std::string lines;
  for (const BatchCommandRow& row : kRows) {
    // The read row gives "command read file", the types row "command types type" and the blank row
    // just "command blank". The first literal is made a std::string because two plain character
    // pointers can't be joined with +.
    lines += std::string("command ") + row.name + CompletionWord(row.file) + "\n";
  }
  return lines;
}
