// Choosing the device type from velkor-batch's command line: an index into the type
// library, or a name matched against the descriptions (the whole description, its first
// word, which is the part number, or a part of it), and the lines `types` prints.
// Reads the library in ProgramState; selects nothing and touches no hardware.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_state.h"

// The library entries (1-based) a name matches, case-blind, by the first of these rules
// that matches any: the whole description; its first word; a part of it. Empty for
// none; every entry for an empty name.
std::vector<int16_t> TypesMatching(const ProgramState& state, std::string_view name);

// The entry --type VALUE stands for: digits only and 1..typeCount are an index, anything
// else is a name. Nothing, with error, when a name matches no entry or more than one:
// the error's first line says so, the candidates follow one a line as `types` prints
// them, and the last line has no line end.
std::optional<int16_t> TypeOfValue(const ProgramState& state, std::string_view value,
                                   std::string& error);
// The same for --type-name TEXT, which is always a name.
std::optional<int16_t> TypeOfName(const ProgramState& state, std::string_view name,
                                  std::string& error);

// The line `types` prints for entry k: index, description, size in KiB, pulse width in
// ms (0.1 for the calibrated pulse) and retries, tab-separated.
std::string TypeLine(const ProgramState& state, int16_t k);
// The lines of the entries given.
std::string TypeLines(const ProgramState& state, const std::vector<int16_t>& entries);
// The error for a name that matches nothing, without the program's name.
std::string NoTypeMatches(std::string_view name);
// The part number of library entry k (its description up to the first blank), as UTF-8.
std::string PartNumber(const ProgramState& state, int16_t k);
