// The two requests every Linux program answers, --help and --version, given as the
// first parameter: their text is printed and the program ends before the terminal or
// the port is touched. Every other parameter is left to the run (M selects the
// monochrome colours; anything else is ignored).
#pragma once

#include <optional>
#include <string>
#include <vector>

// The text to print for a first parameter of --help or --version; nothing otherwise.
std::optional<std::string> InformationRequest(const std::vector<std::string>& arguments);
