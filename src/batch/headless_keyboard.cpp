// The keyboard nobody types on.
#include "batch/headless_keyboard.h"

bool HeadlessKeyboard::KeyPressed() {
  if (poll_) poll_();
  return QuitRequested();
}
