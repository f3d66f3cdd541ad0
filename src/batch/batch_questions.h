// The questions of velkor-batch: nobody types, so each question the operations ask is
// answered from its name and the command-line options, and the progress goes to the
// progress line.
#pragma once

#include <functional>

#include "core/questions.h"

// How the options answer the questions.
struct BatchAnswers {
  bool continueAfterFailure = false;  // --continue: a byte that will not program, Nonstop
  bool force = false;                 // --force: a file that exists is overwritten
};

// The answer the options give: Nonstop or Stop for a byte that will not program,
// Yes or No for a file that exists, Continue after the memory warning, No to replacing
// a type library another program changed, Yes to every other question (the command
// itself asked for it).
Answer BatchAnswer(Question question, const BatchAnswers& answers);

class BatchQuestions : public Questions {
 public:
  // showProgress receives each progress value; it may be empty.
  BatchQuestions(BatchAnswers answers, std::function<void(const Progress&)> showProgress)
      : answers_(answers), showProgress_(std::move(showProgress)) {}

  // The answer, after the beep velkor gives before the question, so that a trace of a
  // batch run is the same as velkor's.
  Answer Ask(Context& ctx, Question question) override;
  void BeginStep(Context&, Step) override {}
  void ShowProgress(Context&, const Progress& progress) override {
    if (showProgress_) showProgress_(progress);
  }

 private:
  BatchAnswers answers_;
  std::function<void(const Progress&)> showProgress_;
};
