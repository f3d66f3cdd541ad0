// The questions on velkor's screen: where each shows, its beep, and the key that
// answers it.
#include "screen/screen_questions.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"

namespace {

constexpr int kMessageRow = 24;

// The type library's overwrite question: on the message row after a beep, Y (either
// case) for yes and every other key for no, the question left showing for what follows.
TEST(ScreenQuestions, TheTypeFileQuestionIsAskedOnTheMessageRow) {
  struct Case {
    uint8_t key;
    Answer answer;
  };
  const Case cases[] = {{'Y', Answer::Yes}, {'y', Answer::Yes}, {'N', Answer::No},
                        {13, Answer::No}};
  for (const Case& c : cases) {
    TestPlatform t;
    t.StartUpState();
    t.keyboard.Press(c.key);
    EXPECT_EQ(AskOnScreen(t.ctx, Question::OverwriteTypeFile), c.answer) << int(c.key);
    EXPECT_EQ(t.tone.beeps, 1);
    EXPECT_NE(t.Row(kMessageRow).find("Type file changed by another program. Overwrite (Y/N) ?"),
              std::string::npos)
        << t.Row(kMessageRow);
    EXPECT_EQ(t.keyboard.Pending(), 0u);
  }
}

}  // namespace
