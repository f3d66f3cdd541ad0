// The keyboard of velkor-batch: nobody types, and the questions are answered by the
// options (batch_questions.h) without a key. It reports a quit signal as the terminal
// keyboard does (a key waiting, Esc), so an operation winds down at its next stop test.
#pragma once

#include <functional>

#include "platform/keyboard.h"
#include "platform/signals.h"

class HeadlessKeyboard : public Keyboard {
 public:
  // signals tells whether a quit signal arrived. poll runs at every key-waiting test,
  // once per worked byte of an operation.
  explicit HeadlessKeyboard(Signals& signals, std::function<void()> poll = nullptr)
      : signals_(signals), poll_(std::move(poll)) {}

  bool KeyPressed() override;
  // Esc: the only key a batch run ever reads is the stop test's after a quit signal.
  Key ReadKey() override { return {KeyCode::Esc}; }
  bool QuitRequested() override { return signals_.QuitSignal() != 0; }

 private:
  Signals& signals_;
  std::function<void()> poll_;
};
