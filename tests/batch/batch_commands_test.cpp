// The table of commands against what is written by hand about them: the manual page
// describes every command of the table, with the word it takes, and no other; the
// README's table of commands names every one of them, and no other.
#include "batch/batch_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The word the manual page shows after a command, by what the command takes.
std::string ManualWord(FileUse file) {
  switch (file) {
    case FileUse::None: return "";
    case FileUse::Loaded:
    case FileUse::Saved: return "FILE";
    case FileUse::Optional: return "[FILE]";
    case FileUse::TypeText: return "[TEXT]";
  }
  return "?";
}

// A roff argument as text: quotes, font changes and leading blanks dropped.
std::string PlainText(std::string text) {
  for (const char* font : {"\\fI", "\\fR", "\\fP", "\\fB", "\""}) {
    for (size_t at; (at = text.find(font)) != std::string::npos;) {
      text.erase(at, std::string(font).size());
    }
  }
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The commands of the manual page's COMMANDS section: the line after each .TP, a font
// macro, the name, and the word it takes.
std::map<std::string, std::string> ManualCommands() {
  std::ifstream page(std::string(VELKOR_SOURCE_DIR) + "/doc/velkor-batch.1");
  EXPECT_TRUE(page.good());
  std::map<std::string, std::string> commands;
  bool inSection = false;
  bool tagNext = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH COMMANDS";
    if (!inSection) continue;
    if (tagNext) {
      std::istringstream words(line);
      std::string macro, name;
      words >> macro >> name;
      std::string rest;
      std::getline(words, rest);
      commands[name] = PlainText(rest);
    }
    tagNext = line == ".TP";
  }
  return commands;
}

TEST(BatchCommands, TheManualPageDescribesEveryCommandOfTheTable) {
  std::map<std::string, std::string> table;
  for (const BatchCommandRow& row : BatchCommandRows()) table[row.name] = ManualWord(row.file);
  EXPECT_EQ(ManualCommands(), table);
}

// The commands the README's table of velkor-batch commands names: the first word of
// each backticked name in the first column of the rows after "| Command |".
std::set<std::string> ReadmeCommands() {
  std::ifstream readme(std::string(VELKOR_SOURCE_DIR) + "/README.md");
  EXPECT_TRUE(readme.good());
  std::set<std::string> commands;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| Command | What it does |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.rfind("|", 0) != 0) break;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    for (size_t at = cell.find('`'); at != std::string::npos;
         at = cell.find('`', cell.find('`', at + 1) + 1)) {
      const size_t end = cell.find_first_of(" `", at + 1);
      commands.insert(cell.substr(at + 1, end - at - 1));
    }
  }
  return commands;
}

TEST(BatchCommands, TheReadmeNamesEveryCommandOfTheTable) {
  std::set<std::string> table;
  for (const BatchCommandRow& row : BatchCommandRows()) table.insert(row.name);
  EXPECT_EQ(ReadmeCommands(), table);
}

}  // namespace
