// The keyboard of velkor-batch: nobody types, so it answers every question the
// operations ask as the command-line options say, and reports a quit signal as the
// terminal keyboard does (a key waiting, Esc), so an operation winds down at its next
// stop test.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "core/program_state.h"

// How the options answer the questions.
struct BatchAnswers {
  bool continueAfterFailure = false;  // a byte that will not program: N rather than S
  bool force = false;                 // a file that exists: overwrite it
};

// The key that answers the question shown: the programming failure prompt (in
// lastMessage) and the overwrite question (on the message row) by the options, every
// other question with Y.
uint8_t AnswerFor(std::string_view lastMessage, std::string_view messageRow,
                  const BatchAnswers& answers);

// The characters of one console row (1-based), trailing blanks removed.
std::string ConsoleRowText(const Console& console, int row);

class HeadlessKeyboard : public Keyboard {
 public:
  // quitSignal is non-zero once a quit signal arrived. poll runs at every key-waiting
  // test, once per worked byte of an operation (the progress line hangs on it).
  HeadlessKeyboard(const ProgramState& state, const Console& console, BatchAnswers answers,
                   const volatile std::sig_atomic_t& quitSignal,
                   std::function<void()> poll = nullptr)
      : state_(state), console_(console), answers_(answers), quitSignal_(quitSignal),
        poll_(std::move(poll)) {}

  bool KeyPressed() override;
  Key ReadKey() override;
  bool QuitRequested() override { return quitSignal_ != 0; }

 private:
  const ProgramState& state_;
  const Console& console_;
  BatchAnswers answers_;
  const volatile std::sig_atomic_t& quitSignal_;
  std::function<void()> poll_;
};
