// --help and --version as the first parameter answer with their text; every other
// first parameter, and those words in a later place, are left to the run.
#include "shell/information_request.h"

#include <gtest/gtest.h>

namespace {

struct RequestCase {
  std::vector<std::string> arguments;
  std::string firstLine;  // empty: no request
};

TEST(InformationRequest, AnswersOnlyTheTwoSpellingsInFirstPlace) {
  const RequestCase cases[] = {
      {{"--help"}, "usage: velkor [M]"},
      {{"--version"}, "velkor 2.00"},
      {{"--help", "M"}, "usage: velkor [M]"},
      {{}, ""},
      {{"M"}, ""},
      {{"M", "--help"}, ""},
      {{"-h"}, ""},
      {{"--HELP"}, ""},
      {{"--version=1"}, ""},
  };
  for (const RequestCase& c : cases) {
    std::optional<std::string> text = InformationRequest(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    if (c.firstLine.empty()) {
      EXPECT_FALSE(text) << shown;
      continue;
    }
    ASSERT_TRUE(text) << shown;
    EXPECT_EQ(text->substr(0, text->find('\n')), c.firstLine) << shown;
    EXPECT_EQ(text->back(), '\n') << shown;
  }
}

}  // namespace
