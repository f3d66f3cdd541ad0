// What the device operations ask and show, as values: the questions in order, the
// steps they announce, the progress of each step, and the outcome the answers lead to.
#include <gtest/gtest.h>

#include "operation_rig.h"
#include "operations/auto_program.h"
#include "operations/blank_check.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"
#include "testing/scripted_questions.h"

namespace {

TEST(OperationQuestions, EachOperationAsksAndAnnouncesByValue) {
  using Q = Question;
  using A = Answer;
  using K = OutcomeKind;
  struct Case {
    const char* name;
    void (*run)(Context&);
    std::vector<int32_t> badCells;
    std::vector<A> answers;
    std::vector<Q> asked;
    std::vector<Step> steps;
    K what;
    int32_t passedOver;
  };
  // In the nonstop case the bytes at 0x10 and 0x20 each raise a question, and the second answer
  // also covers 0x30, so two questions go with three bytes passed over. The program step is
  // announced at the start and again after each of those two answers, three times in all. Stopping
  // at the first bad byte announces it once and counts no byte as passed over.
  const Case cases[] = {
      {"read", ReadDevice, {}, {A::Yes}, {Q::ReadDevice}, {Step::Read}, K::Done, 0},
      {"read declined", ReadDevice, {}, {A::No}, {Q::ReadDevice}, {}, K::Declined, 0},
      {"program declined", [](Context& ctx) { ProgramDevice(ctx, ProgramMode::AskFirst); }, {},
       {A::No}, {Q::ProgramDevice}, {}, K::Declined, 0},
      {"program, continue then nonstop",
       [](Context& ctx) { ProgramDevice(ctx, ProgramMode::AskFirst); }, {0x10, 0x20, 0x30},
       {A::Yes, A::Continue, A::Nonstop}, {Q::ProgramDevice, Q::ProgramByteFailed,
       Q::ProgramByteFailed}, {Step::Program, Step::Program, Step::Program},
       K::BytesPassedOver, 3},
      {"program, stop", [](Context& ctx) { ProgramDevice(ctx, ProgramMode::AskFirst); }, {0x10},
       {A::Yes, A::Stop}, {Q::ProgramDevice, Q::ProgramByteFailed}, {Step::Program},
       K::ByteFailedStopped, 0},
      {"auto", AutoProgram, {}, {}, {}, {Step::BlankCheck, Step::Program, Step::Compare},
       K::Done, 0},
      {"verify", [](Context& ctx) { VerifyDevice(ctx, VerifyMode::Verify); }, {}, {}, {},
       {Step::Verify}, K::Differs, 0},
      {"blank", [](Context& ctx) { BlankCheck(ctx); }, {}, {}, {}, {Step::BlankCheck}, K::Done,
       0},
  };
  for (const Case& c : cases) {
    SimSettings settings;
    settings.badCells = c.badCells;
    OperationRig rig(std::vector<uint8_t>(8192, 0xFF), settings);
    // The chip is left at 0xFF while the buffer holds the pattern, which is why the verify case
    // ends as differing and the programming cases have bytes to pulse.
    for (int32_t p = 0; p < 8192; ++p) rig.Buffer(p) = PatternByte(p);
    ScriptedQuestions questions;
    // The answers are scripted one by one, in the order in which the questions are expected to use
    // them.
    for (A answer : c.answers) questions.Script({answer});
    Context ctx = WithQuestions(rig.ctx(), questions);
    c.run(ctx);
    EXPECT_EQ(questions.asked, c.asked) << c.name;
    EXPECT_EQ(questions.steps, c.steps) << c.name;
    EXPECT_EQ(rig.state().lastOutcome.what, c.what) << c.name;
    EXPECT_EQ(rig.state().lastOutcome.bytesPassedOver, c.passedOver) << c.name;
    EXPECT_FALSE(rig.keys().Exhausted()) << c.name;  // no key was read for a question
  }
}

TEST(OperationQuestions, ProgressCarriesTheStepAndEveryTenthAddress) {
  OperationRig rig;
  for (int32_t p = 0; p < 8192; ++p) rig.Buffer(p) = PatternByte(p);
  ScriptedQuestions questions;
  Context ctx = WithQuestions(rig.ctx(), questions);
  AutoProgram(ctx);
  // Three walks of 8192 addresses, each shown at its 10th, 20th, ... address.
  ASSERT_EQ(questions.progress.size(), 3u * (8192 / 10));
  const Step walks[] = {Step::BlankCheck, Step::Program, Step::Compare};
  // Each walk shows 8192 / 10 = 819 addresses, the last being 818 * 10 + 9 = 8189. The two
  // addresses after it must not carry over into the next walk: entry 819 is the first of the
  // programming walk and shows address 9 again.
  for (size_t i = 0; i < questions.progress.size(); ++i) {
    const Progress& shown = questions.progress[i];
    // Asserting ends the test at the first wrong entry, as one shift in the sequence would
    // otherwise report a failure for each of the entries after it.
    ASSERT_EQ(shown.step, walks[i / (8192 / 10)]) << i;
    ASSERT_EQ(shown.address, static_cast<int32_t>(i % (8192 / 10)) * 10 + 9) << i;
  }
}

}  // namespace
