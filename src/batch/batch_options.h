// The command line of velkor-batch: one command, its file, and the options that stand
// in for the keys and fields of the interactive program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/bus_image.h"
#include "files/data_file_format.h"

struct BatchOptions {
  BatchCommand command = BatchCommand::Blank;
  std::optional<std::string> file;
  std::optional<std::string> type;      // --type VALUE: an index (1-based) or a name
  std::optional<std::string> typeName;  // --type-name TEXT: always a name
  std::optional<std::string> typesText; // types TEXT: list only the entries it matches
  std::optional<DataFileFormat> format; // --format raw|hex|srec, over the name's extension
  std::optional<int32_t> start;         // --start HEX
  std::optional<int32_t> end;           // --end HEX
  std::optional<uint16_t> port;         // --port HEX, 001..ffff
  std::optional<std::string> parport;   // --parport DEV: /dev/parportN or parportN
  std::optional<ByteLane> lane;         // --lane K/N: the chip is byte K of an N-byte bus
  int passes = 1;                       // --passes N: read the range N times
  std::optional<std::string> log;       // --log FILE: a line per run appended to FILE
  bool repeat = false;                  // --repeat: copies of a shorter image fill the range
  bool ignoreSize = false;              // --ignore-size: a FILE longer than the range
  bool continueAfterFailure = false;    // --continue
  bool force = false;                   // --force
  bool quiet = false;                   // --quiet
  bool over = false;                    // --over: program and auto check instead of blank
  bool listAll = false;                 // --all: diff lists every differing byte
  bool atSixVolts = false;              // --at-6v: diff reads at 6 V
  bool help = false;                    // --help
  bool version = false;                 // --version
  bool completionTable = false;         // --completion-table, for the build only
};

// Reads the arguments after the program name. False with a one-line reason for a
// usage error: an unknown option, a missing or malformed value, a missing or extra
// command or file, a switch given to a command that does not take it. --help, --version
// and --completion-table need no command.
bool ParseBatchOptions(const std::vector<std::string>& arguments, BatchOptions& options,
                       std::string& error);

// The commands and options as the shell's completion script is made from them, one a
// line: "command NAME [file|type]" and "option NAME [type|hex|WORD...]".
std::string BatchCompletionTable();

// The usage text for --help, lines ended by '\n'.
std::string BatchUsage();
// The short usage after a usage error: the synopsis and where to read more.
std::string BatchUsageLine();
