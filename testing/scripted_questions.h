// Questions answered from a script, for tests that look at what an operation asks and
// shows rather than at the screen: every question, step and progress value is noted,
// and the answers are taken in order (past the script's end: No, or Stop after a
// failed byte).
#pragma once

#include <deque>
#include <initializer_list>
#include <vector>

#include "core/questions.h"

class ScriptedQuestions : public Questions {
 public:
  // Queues answers, taken one per question in the order given.
  void Script(std::initializer_list<Answer> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }

  Answer Ask(Context& ctx, Question question) override;
  void BeginStep(Context&, Step step) override { steps.push_back(step); }
  void ShowProgress(Context&, const Progress& value) override { progress.push_back(value); }

  std::vector<Question> asked;
  std::vector<Step> steps;
  std::vector<Progress> progress;

 private:
  std::deque<Answer> answers_;
};
