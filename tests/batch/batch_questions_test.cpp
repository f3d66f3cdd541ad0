// The answers of velkor-batch: every question under every combination of --force and
// --continue, and the beep velkor gives before the question.
#include "batch/batch_questions.h"

#include <gtest/gtest.h>

#include "testing/test_platform.h"

namespace {

// Checks the fixed answers of a batch run in two steps: first the plain function BatchAnswer over
// a full table, then a BatchQuestions object on a test platform, where beeps, key reads and
// progress can be seen. The table shows that --force affects only OverwriteFile and --continue
// only ProgramByteFailed.
TEST(BatchQuestions, AnswersEveryQuestionAsTheOptionsSay) {
  struct Case {
    Question question;
    // The answer with neither option, --continue, --force, and both.
    Answer plain, continued, forced, both;
  };
  constexpr Case cases[] = {
      {Question::ProgramDevice, Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes},
      {Question::ReadDevice, Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes},
      {Question::LoadFile, Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes},
      {Question::OverwriteFile, Answer::No, Answer::No, Answer::Yes, Answer::Yes},
      {Question::ProgramByteFailed, Answer::Stop, Answer::Nonstop, Answer::Stop, Answer::Nonstop},
      {Question::MemoryWarning, Answer::Continue, Answer::Continue, Answer::Continue,
       Answer::Continue},
      {Question::OverwriteTypeFile, Answer::No, Answer::No, Answer::No, Answer::No},
  };
  // Must stop the test on a mismatch, because the loop uses the same index for both arrays. The
  // rows must also follow the order of kAllQuestions.
  ASSERT_EQ(std::size(cases), std::size(kAllQuestions)) << "a question without a case";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.question, kAllQuestions[i]);
    const int name = static_cast<int>(c.question);
    // The two flags are --continue and then --force.
    EXPECT_EQ(BatchAnswer(c.question, {false, false}), c.plain) << name;
    EXPECT_EQ(BatchAnswer(c.question, {true, false}), c.continued) << name;
    EXPECT_EQ(BatchAnswer(c.question, {false, true}), c.forced) << name;
    EXPECT_EQ(BatchAnswer(c.question, {true, true}), c.both) << name;
  }
}

TEST(BatchQuestions, BeepsWhereVelkorBeepsAndReadsNoKey) {
  TestPlatform p;
  p.StartUpState();
  std::vector<Progress> shown;
  BatchQuestions questions({true, false}, [&](const Progress& value) { shown.push_back(value); });
  EXPECT_EQ(questions.Ask(p.ctx, Question::LoadFile), Answer::Yes);
  EXPECT_EQ(p.tone.beeps, 0);
  EXPECT_EQ(questions.Ask(p.ctx, Question::ProgramByteFailed), Answer::Nonstop);
  EXPECT_EQ(p.tone.beeps, 1);
  // No keys were scripted, so a single ReadKey call would have set Exhausted.
  EXPECT_FALSE(p.keyboard.Exhausted());
  questions.ShowProgress(p.ctx, {Step::Program, 0x40});
  // Guards the access to shown[0], and shows that neither question reported progress of its own.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].step, Step::Program);
  EXPECT_EQ(shown[0].address, 0x40);
}

}  // namespace
