// The keyboard of velkor-batch: nobody types, and the questions are answered by the
// options (batch_questions.h) without a key. It reports a quit signal as the terminal
// keyboard does (a key waiting, Esc), so an operation winds down at its next stop test.
#pragma once

#include <csignal>
#include <functional>

#include "platform/keyboard.h"

class HeadlessKeyboard : public Keyboard {
 public:
  // quitSignal is non-zero once a quit signal arrived. poll runs at every key-waiting
  // test, once per worked byte of an operation.
  explicit HeadlessKeyboard(const volatile std::sig_atomic_t& quitSignal,
                            std::function<void()> poll = nullptr)
      : quitSignal_(quitSignal), poll_(std::move(poll)) {}

  bool KeyPressed() override;
  // Esc: the only key a batch run ever reads is the stop test's after a quit signal.
  Key ReadKey() override { return {KeyCode::Esc}; }
  bool QuitRequested() override { return quitSignal_ != 0; }

 private:
  const volatile std::sig_atomic_t& quitSignal_;
  std::function<void()> poll_;
};
