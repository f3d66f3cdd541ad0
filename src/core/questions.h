// The questions the operations and file routines ask, their answers, and the progress
// of a device operation, all as values; and the one interface that asks and shows
// them. velkor's screen implements it with its texts and keys, velkor-batch with its
// options and progress line. To add a question: a name in Question and kAllQuestions,
// then a case in each switch on it (they have no default, so the compiler finds them).
#pragma once

#include <cstdint>

struct Context;

enum class Question {
  ProgramDevice,      // program the device using current options?
  ReadDevice,         // read the device using current options?
  LoadFile,           // load the data file using current options?
  OverwriteFile,      // the data file exists: overwrite it?
  ProgramByteFailed,  // a byte will not program: continue, nonstop or stop?
  MemoryWarning,      // too little memory for the largest devices; any key goes on
  OverwriteTypeFile,  // another program changed the type library file: overwrite it?
};

constexpr Question kAllQuestions[] = {
    Question::ProgramDevice,     Question::ReadDevice,        Question::LoadFile,
    Question::OverwriteFile,     Question::ProgramByteFailed, Question::MemoryWarning,
    Question::OverwriteTypeFile,
};

// Yes and No answer the yes/no questions; Continue, Nonstop and Stop the programming
// failure; Continue the memory warning.
enum class Answer { Yes, No, Continue, Nonstop, Stop };

// The steps that walk a device's addresses.
enum class Step { BlankCheck, Read, Verify, Compare, Program };

struct Progress {
  Step step = Step::BlankCheck;
  int32_t address = 0;  // the address being worked
};

class Questions {
 public:
  virtual ~Questions() = default;
  // Asks the question and waits for its answer.
  virtual Answer Ask(Context& ctx, Question question) = 0;
  // A step begins (or goes on after a question): its wait shows.
  virtual void BeginStep(Context& ctx, Step step) = 0;
  // The address a step works, at every tenth address of its walk.
  virtual void ShowProgress(Context& ctx, const Progress& progress) = 0;
};
