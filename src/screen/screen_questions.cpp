// The questions' texts and the way velkor shows and reads each of them.
#include "screen/screen_questions.h"

#include "screen/answer_key.h"
#include "screen/screen_primitives.h"
#include "screen/status_panel.h"
#include "core/hex_string.h"

namespace {

// Turns each question into text, an optional tone and a one-key answer, and shows the progress of
// device work. Routines elsewhere call Ask, AnnounceStep and ReportProgress, which pass through
// ctx.questions; ScreenQuestions leads from there back to the OnScreen functions. Panel questions
// travel in ctx.state.lastMessage, which ShowStatusPanel repaints, so they outlast the answer
// until that field changes. Message-row questions leave no trace in the state.
const char* const kMemoryWarning[] = {
    "You must have at least 590KB of base memory free to support 4Mbit devices.",
    "Device sizes up to 2Mbit only will be supported.",
    "Do not attempt to use the 4Mbit option, doing so may cause unexpected results.",
    "",
    "Press any key to continue",
};

// Any code but capital 'Y' declines, so a stray key never starts a device operation or overwrites
// a file.
Answer YesOrNo(uint8_t key) { return key == 'Y' ? Answer::Yes : Answer::No; }

// A question on the panel's Last Message line: shown there, and read.
uint8_t AskOnPanel(Context& ctx, const char* text) {
  ctx.state.lastMessage = text;
  ShowStatusPanel(ctx);
  return ReadAnswerKey(ctx);
}

// A question on the message row: shown there, and read.
uint8_t AskOnMessageRow(Context& ctx, const char* text) {
  ShowMessage(ctx, text);
  return ReadAnswerKey(ctx);
}

// The question after a byte that would not program, on the panel, the row cleared.
Answer AskAfterFailedByte(Context& ctx) {
  // These 55 characters fit the 60 that the panel shows of lastMessage; a longer question would
  // lose its end.
  ctx.state.lastMessage = "Program byte failed. (C)ontinue, (N)onstop, or (S)top ?";
  ShowMessage(ctx, "");
  ShowStatusPanel(ctx);
  switch (ReadAnswerKey(ctx)) {
    case 'S': return Answer::Stop;
    case 'N': return Answer::Nonstop;
    default: return Answer::Continue;
  }
}

// The memory warning over a cleared screen, gone on by any key (an extended one whole).
Answer ShowMemoryWarning(Context& ctx) {
  for (const char* line : kMemoryWarning) {
    ctx.console.Write(line);
    ctx.console.WriteLineEnd();
  }
  ctx.keyboard.ReadKey();
  return Answer::Continue;
}

}  // namespace

// Without a default case, a compiler can warn when a new Question is left out here.
bool BeepsBefore(Question question) {
  switch (question) {
    case Question::ProgramDevice:
    case Question::ReadDevice:
    case Question::OverwriteFile:
    case Question::ProgramByteFailed:
    case Question::MemoryWarning:
    case Question::OverwriteTypeFile: return true;
    case Question::LoadFile: return false;
  }
  return false;
}

Answer AskOnScreen(Context& ctx, Question question) {
  // The warning is written from wherever the cursor stands, so the screen is cleared first, and
  // before the tone.
  if (question == Question::MemoryWarning) ctx.console.ClearScreen();
  if (BeepsBefore(question)) Beep(ctx);
  switch (question) {
    case Question::ProgramDevice: {
      const uint8_t key = AskOnPanel(ctx, "Program the device using current options, Y/N ?");
      // The key is already held, so the question can leave both the state and the screen before
      // the caller starts work.
      ctx.state.lastMessage.clear();
      ShowStatusPanel(ctx);
      return YesOrNo(key);
    }
    case Question::ReadDevice:
      return YesOrNo(AskOnMessageRow(ctx, "Read the device using current options, Y/N ?"));
    case Question::LoadFile: {
      const Answer answer =
          YesOrNo(AskOnPanel(ctx, "Load the file using current options, (Y/N) ?"));
      // Only the state is cleared: the question stays visible until the panel is next drawn. After
      // a Yes it stays in lastMessage too.
      if (answer == Answer::No) ctx.state.lastMessage.clear();
      return answer;
    }
    case Question::OverwriteFile: {
      const Answer answer = YesOrNo(AskOnMessageRow(ctx, "File already exists, Overwrite (Y/N) ?"));
      if (answer == Answer::No) ShowMessage(ctx, "");
      return answer;
    }
    case Question::ProgramByteFailed: return AskAfterFailedByte(ctx);
    case Question::MemoryWarning: return ShowMemoryWarning(ctx);
    case Question::OverwriteTypeFile:
      return YesOrNo(
          AskOnMessageRow(ctx, "Type file changed by another program. Overwrite (Y/N) ?"));
  }
  return Answer::No;
}

void ShowStepOnScreen(Context& ctx, Step step) {
  switch (step) {
    case Step::BlankCheck: ShowMessage(ctx, "Checking if device is blank. Please wait..."); return;
    case Step::Read: ShowMessage(ctx, "Reading device contents. Please wait..."); return;
    case Step::Verify: ShowMessage(ctx, "Verifing Device. Please wait..."); return;
    case Step::Compare: ShowMessage(ctx, "Comparing Device. Please wait..."); return;
    case Step::Program: ShowMessage(ctx, "Programming Device. Please Wait..."); return;
  }
}

void ShowProgressOnScreen(Context& ctx, const Progress& progress) {
  // Overwrites just the value, so address 4096 shows as 001000 beside the label already there.
  // Each ShowStatusPanel puts 000000 back.
  WriteAt(ctx, PanelField::kValueColumn, PanelField::kCurrentAddressRow,
          HexString(progress.address, 6));
}

Answer Ask(Context& ctx, Question question) {
  return ctx.questions.Ask(ctx, question);
}

void AnnounceStep(Context& ctx, Step step) {
  // Set before any progress is reported, because ReportProgress takes its step from here and
  // callers pass only the address.
  ctx.state.progressStep = step;
  ctx.questions.BeginStep(ctx, step);
}

void ReportProgress(Context& ctx, int32_t address) {
  const Progress progress{ctx.state.progressStep, address};
  ctx.questions.ShowProgress(ctx, progress);
}
