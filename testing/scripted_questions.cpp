// The scripted questions.
#include "testing/scripted_questions.h"

// Notes each question before answering it, so asked also holds those met after the script ran out.
Answer ScriptedQuestions::Ask(Context&, Question question) {
  asked.push_back(question);
  if (answers_.empty()) {
    return question == Question::ProgramByteFailed ? Answer::Stop : Answer::No;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}
