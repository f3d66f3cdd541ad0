// The shell's completion offers exactly what the command line takes: every command and
// option of the completion table, with a value of the kind the table names, is
// accepted, and the hidden switch that prints the table is not offered.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/batch_options.h"

namespace {

// An example value of a kind the table names.
std::vector<std::string> ValuesOf(const std::vector<std::string>& kind) {
  if (kind.empty()) return {};
  if (kind[0] == "file") return {"rom.bin"};
  if (kind[0] == "type") return {"1"};
  if (kind[0] == "hex") return {"0"};
  return kind;  // the words themselves
}

struct TableLine {
  std::string kind, name;
  std::vector<std::string> rest;
};

std::vector<TableLine> TableLines() {
  std::istringstream table(BatchCompletionTable());
  std::vector<TableLine> lines;
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    TableLine entry;
    words >> entry.kind >> entry.name;
    for (std::string word; words >> word;) entry.rest.push_back(word);
    EXPECT_TRUE(entry.kind == "command" || entry.kind == "option") << line;
    lines.push_back(entry);
  }
  return lines;
}

bool Accepts(const std::vector<std::string>& arguments, std::string& error) {
  BatchOptions parsed;
  return ParseBatchOptions(arguments, parsed, error);
}

// Every command with its value, and every option with its value before one of those
// commands (blank, or for a switch that goes with some commands only, one of them).
TEST(CompletionTable, OffersOnlyWhatTheCommandLineAccepts) {
  const std::vector<TableLine> lines = TableLines();
  std::vector<std::vector<std::string>> commandLines;
  for (const TableLine& line : lines) {
    if (line.kind != "command") continue;
    std::vector<std::string> values = ValuesOf(line.rest);
    if (values.empty()) values.push_back("");
    for (const std::string& value : values) {
      std::vector<std::string> arguments = {line.name};
      if (!value.empty()) arguments.push_back(value);
      std::string error;
      EXPECT_TRUE(Accepts(arguments, error)) << line.name << ": " << error;
      commandLines.push_back(arguments);
    }
  }
  int options = 0;
  for (const TableLine& line : lines) {
    if (line.kind != "option") continue;
    EXPECT_NE(line.name, "--completion-table");
    ++options;
    std::vector<std::string> values = ValuesOf(line.rest);
    if (values.empty()) values.push_back("");
    for (const std::string& value : values) {
      std::vector<std::string> option = {line.name};
      if (!value.empty()) option.push_back(value);
      std::string error;
      bool accepted = false;
      for (const std::vector<std::string>& command : commandLines) {
        std::vector<std::string> arguments = option;
        arguments.insert(arguments.end(), command.begin(), command.end());
        accepted = accepted || Accepts(arguments, error);
      }
      EXPECT_TRUE(accepted) << line.name << " " << value << ": " << error;
    }
  }
  EXPECT_GE(commandLines.size(), 8u);
  EXPECT_GE(options, 10);
}

}  // namespace
