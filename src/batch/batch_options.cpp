// Parsing velkor-batch's command line: the table of commands with the word each takes,
// and tables of options with the value each takes. The shell's completion and --help
// are made from the same tables, so a new command or option appears in them by itself.
#include "batch/batch_options.h"

#include <algorithm>
#include <array>
#include <optional>

#include "buffer/parse_hex.h"
#include "platform/keyboard.h"
#include "platform/letter_case.h"

namespace {

// Up to six hexadecimal digits, as the address entry takes them, any case.
bool ParseAddress(const std::string& text, int32_t& value) {
  // The length limit comes before ParseHex and keeps the value at or below FFFFFF, well inside an
  // int32_t.
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    // The cast keeps a character with its top bit set from becoming a negative number where char
    // is signed.
    if (!IsHexDigit(UpCase(static_cast<uint8_t>(c)))) return false;
  }
  value = ParseHex(text);
  return true;
}

// The forms --format names, any case.
bool ParseFormat(const std::string& text, DataFileFormat& format) {
  struct Name {
    const char* text;
    DataFileFormat format;
  };
  static constexpr Name kFormats[] = {
      {"raw", DataFileFormat::Raw}, {"hex", DataFileFormat::IntelHex},
      {"srec", DataFileFormat::SRecord}};
  for (const Name& name : kFormats) {
    if (SameIgnoringCase(text, name.text)) {
      format = name.format;
      return true;
    }
  }
  return false;
}

// A port base of one to four hexadecimal digits, any case, 001..ffff: a card's port sits
// wherever its BAR puts it. Base 0 names no port; such a port is reached by device.
bool ParsePort(const std::string& text, uint16_t& value) {
  int32_t base = 0;
  // The size is tested here because ParseAddress alone would let six digits through; with four at
  // most, the value is no more than FFFF and the cast below loses nothing. "0", "00" and "0000"
  // are all refused as base 0.
  if (text.size() > 4 || !ParseAddress(text, base) || base == 0) return false;
  value = static_cast<uint16_t>(base);
  return true;
}

// A parallel port's device as other bit-banging tools take it: /dev/parportN or
// parportN.
bool ParseParport(const std::string& text) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; "/dev/" anywhere else stays in the name and fails the comparison below.
  const std::string name = text.rfind("/dev/", 0) == 0 ? text.substr(5) : text;
  const std::string prefix = "parport";
  // Leaves one to three characters after the prefix: "parport" and "parport1234" are refused,
  // "parport0" and "parport123" pass on to the digit check.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 3) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Applies an option that takes a value; false with error when the value is bad.
bool TakeValue(const std::string& name, const std::string& value, BatchOptions& options,
               std::string& error) {
  // Stays true for a name that no branch below handles, so a new row in kValueOptions needs a
  // branch here too, or its value is accepted and dropped.
  bool ok = true;
  if (name == "--type") {
    ok = !value.empty();
    if (ok) options.type = value;
  } else if (name == "--format") {
    DataFileFormat format = DataFileFormat::Raw;
    ok = ParseFormat(value, format);
    if (ok) options.format = format;
  } else if (name == "--type-name") {
    ok = !value.empty();
    if (ok) options.typeName = value;
  } else if (name == "--start" || name == "--end") {
    int32_t address = 0;
    ok = ParseAddress(value, address);
    // The conditional picks the member itself, not a copy of it, so the assignment lands in
    // options.start or options.end.
    if (ok) (name == "--start" ? options.start : options.end) = address;
  } else if (name == "--port") {
    uint16_t port = 0;
    ok = ParsePort(value, port);
    if (ok) options.port = port;
  } else if (name == "--parport") {
    ok = ParseParport(value);
    if (ok) options.parport = value;
  } else if (name == "--lane") {
    ByteLane lane;
    ok = ParseLane(value, lane);
    if (ok) options.lane = lane;
  } else if (name == "--passes") {
    // One or two plain digits are assured before std::stoi runs, so it can neither throw nor
    // overflow, and signs and spaces are refused. "02" counts as 2.
    ok = value.size() <= 2 && !value.empty() &&
         value.find_first_not_of("0123456789") == std::string::npos;
    options.passes = ok ? std::stoi(value) : 1;
    // A single pass is the run without the option, so "1" is refused as a bad value, as are "0"
    // and "17".
    ok = ok && options.passes >= 2 && options.passes <= 16;
  } else if (name == "--log") {
    ok = !value.empty();
    if (ok) options.log = value;
  }
  if (!ok) error = "bad value for " + name + ": \"" + value + "\"";
  return ok;
}

// The options that take a value, with what the shell's completion offers for it: a
// kind of value (type, hex) or the words it may be.
struct ValueOption {
  const char* name;
  const char* completion;
};

// TakesValue and BatchCompletionTable both walk this table: a name listed here consumes a value on
// the command line. The second column serves completion only and limits nothing, so --passes 9 is
// accepted although only 2, 3 and 4 are offered.
constexpr ValueOption kValueOptions[] = {
    {"--type", "type"}, {"--type-name", "type"}, {"--start", "hex"},
    {"--end", "hex"},   {"--port", "378 278 3BC"}, {"--format", "raw hex srec"},
    {"--lane", "0/2 1/2 0/4 1/4 2/4 3/4"}, {"--passes", "2 3 4"}, {"--log", "file"},
    {"--parport", "/dev/parport0 /dev/parport1"},
};

bool TakesValue(const std::string& name) {
  for (const ValueOption& entry : kValueOptions) {
    if (name == entry.name) return true;
  }
  return false;
}

// The switches, each with the commands it goes with; a switch with none goes with all.
struct Switch {
  const char* name;
  // A pointer to the member the switch sets, so that one loop can set, test or compare the flag of
  // any row.
  bool BatchOptions::*flag;
  // Slots are filled from the front, and an empty first slot means that the switch goes with all
  // commands. A switch for three commands needs a larger array.
  std::array<std::optional<BatchCommand>, 2> onlyWith;
};

constexpr Switch kSwitches[] = {
    {"--continue", &BatchOptions::continueAfterFailure, {}},
    {"--force", &BatchOptions::force, {}},
    {"--quiet", &BatchOptions::quiet, {}},
    {"--help", &BatchOptions::help, {}},
    {"--version", &BatchOptions::version, {}},
    {"--ignore-size", &BatchOptions::ignoreSize, {}},
    {"--repeat", &BatchOptions::repeat, {}},
    {"--over", &BatchOptions::over, {BatchCommand::Program, BatchCommand::Auto}},
    {"--all", &BatchOptions::listAll, {BatchCommand::Diff}},
    {"--at-6v", &BatchOptions::atSixVolts, {BatchCommand::Diff}},
    {"--completion-table", &BatchOptions::completionTable, {}},
};

// Applies a switch; false for a name that is no option.
bool TakeSwitch(const std::string& name, BatchOptions& options) {
  // Names must match whole and in their exact case; no abbreviation is taken.
  for (const Switch& entry : kSwitches) {
    if (name == entry.name) {
      options.*entry.flag = true;
      return true;
    }
  }
  return false;
}

// False, with error, when a switch given goes only with other commands.
bool SwitchesFitCommand(const BatchOptions& options, std::string& error) {
  for (const Switch& entry : kSwitches) {
    // Skips switches that were not given and those without a command list.
    if (!(options.*entry.flag) || !entry.onlyWith[0]) continue;
    bool fits = false;
    for (const std::optional<BatchCommand>& command : entry.onlyWith) {
      // An unfilled slot never equals a command, so it cannot make a switch fit. For --all the
      // slots are Diff and nothing: diff fits, any other command ends in the error below.
      fits = fits || command == options.command;
    }
    if (fits) continue;
    error = std::string(entry.name) + " does not go with " + BatchCommandName(options.command);
    return false;
  }
  return true;
}

// False, with error, when an option given goes only with the commands whose row has a
// trait that this command's row lacks.
bool TraitOptionsFitCommand(const BatchOptions& options, std::string& error) {
  const BatchCommandRow& row = CommandRow(options.command);
  struct TraitOption {
    const char* name;
    bool given;
    bool BatchCommandRow::*trait;
  };
  // Built anew on each call because the rows hold what this run was given. TakeValue accepts no
  // pass count under 2, so passes > 1 stands for the option having been given.
  const TraitOption kTraitOptions[] = {
      {"--lane", options.lane.has_value(), &BatchCommandRow::takesLane},
      {"--repeat", options.repeat, &BatchCommandRow::repeats},
      {"--passes", options.passes > 1, &BatchCommandRow::readsPasses},
  };
  for (const TraitOption& entry : kTraitOptions) {
    if (!entry.given || row.*entry.trait) continue;
    error = std::string(entry.name) + " does not go with " + row.name;
    return false;
  }
  return true;
}

// The command and its file from the words that are not options.
bool TakeCommand(const std::vector<std::string>& words, BatchOptions& options,
                 std::string& error) {
  if (words.empty()) {
    error = "no command given";
    return false;
  }
  const BatchCommandRow* row = FindCommandRow(words[0]);
  if (row == nullptr) {
    error = "unknown command \"" + words[0] + "\"";
    return false;
  }
  // Set before the file word is judged, since SwitchesFitCommand and TraitOptionsFitCommand read
  // it afterwards.
  options.command = row->command;
  // Counts the command word itself: 1 for a command without a file, 2 for the others. A use that
  // is neither None, Loaded nor Saved may have its second word or go without.
  const size_t most = row->file == FileUse::None ? 1 : 2;
  const bool required = row->file == FileUse::Loaded || row->file == FileUse::Saved;
  if (required && words.size() < 2) {
    error = std::string(row->name) + " needs a FILE";
    return false;
  }
  if (words.size() > most) {
    // words[most] is the first word too many: with most 2, the third word is the one named.
    error = "unexpected argument \"" + words[most] + "\"";
    return false;
  }
  // Two words get here only when the command takes a second one, as the check above has refused
  // the rest. That word is either the text for picking types or the FILE.
  if (words.size() == 2) {
    (row->file == FileUse::TypeText ? options.typesText : options.file) = words[1];
  }
  return true;
}

}  // namespace

// Sorts the arguments into options, applied at once, and plain words, which wait until the loop is
// over because the command may stand before, between or after the options. The checks against the
// command follow last. On false, error holds the reason and options may be partly filled, so it
// must not be used.
bool ParseBatchOptions(const std::vector<std::string>& arguments, BatchOptions& options,
                       std::string& error) {
  options = BatchOptions{};
  std::vector<std::string> words;
  // An option given again would silently replace its first value: refused instead.
  std::vector<std::string> given;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The size test makes a lone "-" a word, which is how standard input or output is named as
    // FILE; an empty argument becomes a word as well. After "--" everything is a word, even when
    // it begins with a dash.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value or --name value
    const size_t equals = argument.find('=');
    // Without an equals sign the position is npos and the whole argument is the name.
    // "--start=100" gives the name "--start" and the value "100"; only the first equals sign
    // divides, so a value may contain more of them.
    const std::string name = argument.substr(0, equals);
    // Compares names with the value cut off, so "--start=0 --start 10" is caught although the two
    // are written differently. Switches are held to the same rule.
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      error = name + " given twice";
      return false;
    }
    given.push_back(name);
    if (TakesValue(name)) {
      std::string value;
      if (equals != std::string::npos) {
        // May be empty, as in "--log=", and is then left for TakeValue to refuse.
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // Takes the next argument whatever it looks like and steps past it, so it is not read
        // again as a word or an option: "--log --quiet" logs to a file named "--quiet".
        value = arguments[++i];
      } else {
        error = name + " needs a value";
        return false;
      }
      if (!TakeValue(name, value, options, error)) return false;
    } else if (equals != std::string::npos || !TakeSwitch(name, options)) {
      error = "unknown option \"" + argument + "\"";
      return false;
    }
  }
  // Checked after the loop, so the order in which the two were given does not matter.
  if (options.type && options.typeName) {
    error = "--type and --type-name cannot both be given";
    return false;
  }
  // These three need no command, and none is looked for: options.command and the file stay at
  // their defaults, and stray words go unreported. The caller has to look at these flags before it
  // uses the command.
  if (options.help || options.version || options.completionTable) return true;
  // TakeCommand has to run first, as the two checks after it compare against the command it
  // stores; the first failure ends the chain and leaves its own error.
  return TakeCommand(words, options, error) && SwitchesFitCommand(options, error) &&
         TraitOptionsFitCommand(options, error);
}

// Plain text, one entry a line: the commands' lines first, then "option --start hex" for an option
// with a value and "option --quiet" for a switch.
std::string BatchCompletionTable() {
  std::string table = CommandCompletionLines();
  for (const ValueOption& entry : kValueOptions) {
    table += std::string("option ") + entry.name + " " + entry.completion + "\n";
  }
  for (const Switch& entry : kSwitches) {
    // Keeps the switch that asks for this table out of it, recognised by the member it sets rather
    // than by its name.
    if (entry.flag != &BatchOptions::completionTable) {
      table += std::string("option ") + entry.name + "\n";
    }
  }
  return table;
}

// Shared by the short and the full usage text, so both begin alike.
constexpr const char* kSynopsis = "usage: velkor-batch [OPTIONS] COMMAND [FILE]\n";

std::string BatchUsageLine() {
  return std::string(kSynopsis) + "(velkor-batch --help lists the commands and options)\n";
}

// Only the commands' lines are generated. The option lines are written out here, so a new row in
// kValueOptions or kSwitches shows up in this text only once its line is added, and figures such
// as 2..16 for --passes have to follow the limits in TakeValue.
std::string BatchUsage() {
  return std::string(kSynopsis) +
         "commands:\n" +
         CommandUsageLines() +
         "options:\n"
         "  --type N|NAME   the N-th type of TYPEFILE.VLK (as types lists them), or the\n"
         "                  one type NAME matches (any case): its whole description,\n"
         "                  its part number (27C512), or a part of its description\n"
         "  --type-name NAME  the same, NAME always a name\n"
         "  --start HEX     first address of the range\n"
         "  --end HEX       last address of the range\n"
         "  --port HEX      the parallel port's base address (378, 278, 3BC, dc00...)\n"
         "  --parport DEV   the parallel port /dev/parportN (or parportN), whatever its\n"
         "                  base; the only way to a port registered at base 0\n"
         "  --format raw|hex|srec  the form of FILE, whatever its name's extension\n"
         "  --ignore-size   take the part of FILE the range holds, not refuse it\n"
         "  --lane K/N      FILE is an N-byte bus's image (N 2 or 4), the chip its byte K\n"
         "                  of each word; read keeps the other lanes of FILE (--force)\n"
         "  --repeat        copies of a shorter FILE fill the range\n"
         "  --passes N      read: read the range N times (2..16); bytes that differ\n"
         "                  between passes fail the run and no FILE is written\n"
         "  --log FILE      append a tab-separated line on the run to FILE\n"

         "  --continue      go on past a byte that will not program; the line ends\n"
         "                  with failed=N and standard error lists the first 16\n"
         "  --force         let read replace an existing FILE\n"
         "  --quiet         no progress line, no pulse figures after program and auto\n"
         "  --over          program, auto: check the device instead of blank checking it\n"
         "  --all           diff: list every differing byte, not the first 32\n"
         "  --at-6v         diff: read at 6 V, as verify does\n"
         "  --help          this text\n"
         "  --version       the program's version\n"
         "FILE - is standard input (raw unless --format: it is read once, so its form\n"
         "  cannot be told from its first bytes); for read, standard output, and the\n"
         "  outcome line then goes to standard error\n"
         "environment:\n"
         "  VELKOR_PORT=sim runs the simulated programmer (unset: the parallel port);\n"
         "  VELKOR_TYPEFILE=FILE reads the type library from FILE; velkor-batch(1)\n"
         "  lists the VELKOR_SIM_* settings, VELKOR_TRACE and VELKOR_RT;\n"
         "  VELKOR_SIM_WEAK=ADDR[,ADDR...] names weak cells (hex): each reads FF at 6 V,\n"
         "  its value at 5 V, until VELKOR_SIM_PULSES more pulses program it\n"
         "exit status:\n"
         "  0 success; 1 the device failed or the image read could not be saved;\n"
         "  2 a usage, environment, set-up or file error before the device was touched,\n"
         "    or an access to the port failed (\"Port 378 failed: REASON.\");\n"
         "  3 a strict simulator (VELKOR_SIM_STRICT=1) saw a protocol violation;\n"
         "  128+n ended by signal n;\n"
         "  where several apply, the first of 128+n, 3, 2, 1, 0 is the status\n";
}
