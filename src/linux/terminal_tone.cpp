// The terminal bell as the tone.
#include "linux/terminal_tone.h"

void TerminalTone::StartTone(int hertz) {
  (void)hertz;
  renderer_.Bell();
}
