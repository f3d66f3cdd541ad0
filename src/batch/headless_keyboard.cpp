// The answering keyboard.
#include "batch/headless_keyboard.h"

#include "screen/screen_primitives.h"

namespace {

constexpr std::string_view kFailurePrompt =
    "Program byte failed. (C)ontinue, (N)onstop, or (S)top ?";
constexpr std::string_view kOverwriteQuestion = "File already exists, Overwrite (Y/N) ?";

}  // namespace

uint8_t AnswerFor(std::string_view lastMessage, std::string_view messageRow,
                  const BatchAnswers& answers) {
  if (lastMessage == kFailurePrompt) return answers.continueAfterFailure ? 'N' : 'S';
  if (messageRow == kOverwriteQuestion) return answers.force ? 'Y' : 'N';
  return 'Y';
}

std::string ConsoleRowText(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= Console::kColumns; ++column) {
    text += static_cast<char>(console.At(column, row).character);
  }
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  // The message row shows its text centred: the leading blanks are not part of it.
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool HeadlessKeyboard::KeyPressed() {
  if (poll_) poll_();
  return quitSignal_ != 0;
}

Key HeadlessKeyboard::ReadKey() {
  if (quitSignal_ != 0) return {KeyCode::Esc};
  return {AnswerFor(state_.lastMessage, ConsoleRowText(console_, kMessageRow), answers_)};
}
