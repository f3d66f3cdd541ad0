// The answering keyboard: the answer to each question by the options, and a quit
// signal reported as a waiting Esc.
#include "batch/headless_keyboard.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"
#include "screen/screen_primitives.h"

namespace {

constexpr const char* kFailure = "Program byte failed. (C)ontinue, (N)onstop, or (S)top ?";
constexpr const char* kOverwrite = "File already exists, Overwrite (Y/N) ?";

TEST(HeadlessKeyboard, AnswersEachQuestionAsTheOptionsSay) {
  struct Case {
    const char* lastMessage;
    const char* messageRow;
    BatchAnswers answers;
    uint8_t key;
  };
  const Case cases[] = {
      {kFailure, "", {false, false}, 'S'},
      {kFailure, "", {true, false}, 'N'},
      {"", kOverwrite, {false, false}, 'N'},
      {"", kOverwrite, {false, true}, 'Y'},
      {"Program the device using current options, Y/N ?", "", {}, 'Y'},
      {"", "Read the device using current options, Y/N ?", {}, 'Y'},
      {"", "Press any key to continue", {}, 'Y'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerFor(c.lastMessage, c.messageRow, c.answers), c.key)
        << c.lastMessage << c.messageRow;
  }
}

TEST(HeadlessKeyboard, ReadsTheQuestionOffTheScreenAndReportsAQuit) {
  TestPlatform p;
  p.StartUpState();
  volatile std::sig_atomic_t quit = 0;
  int polls = 0;
  HeadlessKeyboard keyboard(p.state, p.console, {false, false}, quit, [&] { ++polls; });
  ShowMessage(p.ctx, kOverwrite);
  EXPECT_EQ(ConsoleRowText(p.console, kMessageRow), kOverwrite);
  EXPECT_EQ(keyboard.ReadKey(), Key{'N'});
  ShowMessage(p.ctx, "");
  EXPECT_EQ(keyboard.ReadKey(), Key{'Y'});
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_FALSE(keyboard.QuitRequested());
  quit = SIGTERM;
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.QuitRequested());
  EXPECT_EQ(keyboard.ReadKey(), Key{27});
  EXPECT_EQ(polls, 2);
}

}  // namespace
