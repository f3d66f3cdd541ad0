// The tone on a terminal: its bell.
#pragma once

#include "platform/terminal_renderer.h"
#include "platform/tone.h"

// The terminal has one tone: its bell, rung in order with the screen's output. It
// cannot be held, so StopTone has nothing to do.
class TerminalTone : public Tone {
 public:
  explicit TerminalTone(TerminalRenderer& renderer) : renderer_(renderer) {}
  void StartTone(int hertz) override;
  void StopTone() override {}

 private:
  TerminalRenderer& renderer_;
};
