// The answers of velkor-batch, by the question asked.
#include "batch/batch_questions.h"

#include "screen/screen_primitives.h"
#include "screen/screen_questions.h"

Answer BatchAnswer(Question question, const BatchAnswers& answers) {
  switch (question) {
    case Question::ProgramByteFailed:
      return answers.continueAfterFailure ? Answer::Nonstop : Answer::Stop;
    case Question::OverwriteFile: return answers.force ? Answer::Yes : Answer::No;
    // velkor-batch never saves the type library; were it to, another's would stay.
    case Question::OverwriteTypeFile: return Answer::No;
    case Question::MemoryWarning: return Answer::Continue;
    case Question::ProgramDevice:
    case Question::ReadDevice:
    case Question::LoadFile: return Answer::Yes;
  }
  return Answer::No;
}

Answer BatchQuestions::Ask(Context& ctx, Question question) {
  if (BeepsBefore(question)) Beep(ctx);
  return BatchAnswer(question, answers_);
}
