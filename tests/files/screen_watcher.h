// A keyboard for tests that reads from a script and keeps a copy of the whole screen
// each time a key is read, so a test can see what the operator saw when answering.
#pragma once

#include <string>
#include <vector>

#include "testing/test_platform.h"

class ScreenWatchingKeyboard : public Keyboard {
 public:
  explicit ScreenWatchingKeyboard(TestPlatform& platform) : platform_(platform) {}
  bool KeyPressed() override { return platform_.keyboard.KeyPressed(); }
  Key ReadKey() override {
    std::vector<std::string> rows;
    for (int row = 1; row <= Console::kRows; ++row) rows.push_back(platform_.Row(row));
    screens.push_back(std::move(rows));
    return platform_.keyboard.ReadKey();
  }
  bool QuitRequested() override { return platform_.keyboard.QuitRequested(); }
  // Row (1-based) of the screen as it was at the last key read.
  const std::string& LastRow(int row) const { return screens.back()[row - 1]; }

  std::vector<std::vector<std::string>> screens;  // one per key read, rows 1..25

 private:
  TestPlatform& platform_;
};

// The test platform's context with the watching keyboard in place of the script.
inline Context WatchedContext(TestPlatform& t, ScreenWatchingKeyboard& keys) {
  return Context{t.state, t.console, keys, t.clock, t.clock, t.tone, t.memory, *t.files, *t.port,
                 t.signals, t.questions};
}
