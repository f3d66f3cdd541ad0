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

TEST(CompletionTable, OffersOnlyWhatTheCommandLineAccepts) {
  std::istringstream table(BatchCompletionTable());
  std::string line;
  int commands = 0, options = 0;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string kind, name, word;
    words >> kind >> name;
    std::vector<std::string> rest;
    while (words >> word) rest.push_back(word);
    ASSERT_TRUE(kind == "command" || kind == "option") << line;
    EXPECT_NE(name, "--completion-table");
    std::vector<std::string> values = ValuesOf(rest);
    if (values.empty()) values.push_back("");
    for (const std::string& value : values) {
      std::vector<std::string> arguments;
      if (kind == "command") {
        ++commands;
        arguments = {name};
        if (!value.empty()) arguments.push_back(value);
      } else {
        ++options;
        arguments = {name};
        if (!value.empty()) arguments.push_back(value);
        arguments.push_back("blank");
      }
      BatchOptions parsed;
      std::string error;
      EXPECT_TRUE(ParseBatchOptions(arguments, parsed, error)) << line << ": " << error;
    }
  }
  EXPECT_GE(commands, 8);
  EXPECT_GE(options, 10);
}

}  // namespace
