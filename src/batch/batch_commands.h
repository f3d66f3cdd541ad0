// velkor-batch's commands, one row each: the name, what the word after it is, the
// routine it runs, its traits and its help line. Parsing, dispatch, --help and the
// shell's completion are all made from the rows, so a new command is its enumerator,
// its row and its routine; a command without a row does not build.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct BatchOptions;
struct BatchImage;
struct BatchOutput;
struct Context;
struct ProgramState;

enum class BatchCommand {
  Blank, Read, Verify, Compare, Program, Auto, Crc, Types, Check, Diff, Ports, PortTest, Sums,
  Count  // the number of commands, not one: a new command goes above, with its row
};

// What the word after the command is.
enum class FileUse {
  None,      // nothing may follow the command
  Loaded,    // FILE, loaded into the image before the operation
  Saved,     // FILE, new unless --force; the image is saved to it after the operation
  Optional,  // [FILE], loaded when given
  TypeText,  // [TEXT], matched against the type library's descriptions
};

// A device operation, which leaves its outcome in the state's outcome record.
using BatchOperation = void (*)(Context& ctx, const BatchOptions& options);
// A whole run of a command that neither loads a file nor touches the device: its lines
// into output, and its status.
using BatchRoutine = int (*)(Context& ctx, const BatchOptions& options, BatchOutput& output);
// The lines of a command that loads FILE as the device commands do and reports on it
// in place of touching the device.
using BatchReport = std::string (*)(const ProgramState& s, const BatchOptions& options,
                                    const BatchImage& image);

struct BatchCommandRow {
  const char* name;
  BatchCommand command;
  FileUse file = FileUse::None;
  // Exactly one of the three is set.
  BatchOperation operation = nullptr;  // run on the device after the set-up
  BatchRoutine alone = nullptr;        // run in place of the set-up and the device
  BatchReport report = nullptr;        // run after the set-up in place of the device
  // With FILE the device is not touched: the command works on FILE's image.
  bool fileInsteadOfDevice = false;
  bool showsCrc = false;             // the outcome line ends with crc=xxxx
  bool checksRange = false;          // FILE is held against the range before it is loaded
  // The operation switches the programmer's enable on before it configures the socket,
  // so the run writes the idle state first: a socket pattern left by another program
  // or a killed run would otherwise be live while the enable settles.
  bool enablesBeforeSocket = false;
  bool calibrates = false;           // with a Quick Pulse type it runs calibrated loops
  bool programs = false;             // its measured pulses go to standard error
  bool countsFailedBytes = false;    // with --continue: failed=N and the first bytes listed
  bool needsTypeLibrary = false;     // means nothing without a type library
  bool takesLane = false;            // --lane: FILE is a wider bus's image, the chip one lane
  bool repeats = false;              // --repeat: copies of a shorter FILE fill the range
  bool readsPasses = false;          // --passes: the range read several times, compared
  const char* help = "";             // its line in --help, after the name and the word
};

// Every row, in the order of BatchCommand, which is the order --help lists them.
std::span<const BatchCommandRow> BatchCommandRows();
// The row of a command.
const BatchCommandRow& CommandRow(BatchCommand command);
// The row of the command named name as typed; nullptr for no command.
const BatchCommandRow* FindCommandRow(std::string_view name);

// The command's name as typed ("blank", "read", ...).
const char* BatchCommandName(BatchCommand command);
// Whether the command reads or writes the device (all but types, and crc of a FILE).
bool TouchesDevice(const BatchOptions& options);

// The commands' part of --help: "  NAME WORD" in 16 columns, then the help line.
std::string CommandUsageLines();
// The commands' part of the completion table: "command NAME [file|type]" a line.
std::string CommandCompletionLines();
