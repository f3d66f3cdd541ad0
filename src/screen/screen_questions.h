// The questions and the progress on velkor's screen: each question's text, its place
// (the message row or the panel's Last Message line), its beep and its clearing, read
// with one key; each step's wait message; the address over the status panel's field.
// Every routine asks through Ask, AnnounceStep and ReportProgress, which go to the
// Context's Questions.
#pragma once

#include "core/context.h"
#include "core/questions.h"

// Whether the question rings the attention tone before it shows. velkor-batch rings it
// too, so that a trace of a batch run is velkor's.
bool BeepsBefore(Question question);

// The question on the screen, answered with one key as velkor reads it.
Answer AskOnScreen(Context& ctx, Question question);
// The step's wait message on the message row.
void ShowStepOnScreen(Context& ctx, Step step);
// The address as six hex digits over the status panel's "Current Address" value.
void ShowProgressOnScreen(Context& ctx, const Progress& progress);

// velkor's implementation: everything on the screen.
class ScreenQuestions : public Questions {
 public:
  Answer Ask(Context& ctx, Question question) override { return AskOnScreen(ctx, question); }
  void BeginStep(Context& ctx, Step step) override { ShowStepOnScreen(ctx, step); }
  void ShowProgress(Context& ctx, const Progress& progress) override {
    ShowProgressOnScreen(ctx, progress);
  }
};

// Asks through the Context's questions.
Answer Ask(Context& ctx, Question question);
// Makes step the one the progress shows, and shows that it begins.
void AnnounceStep(Context& ctx, Step step);
// Shows the address the current step works.
void ReportProgress(Context& ctx, int32_t address);
