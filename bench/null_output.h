// A terminal that takes everything and shows nothing, 80x25 in sixteen colors: for
// benchmarks of the keyboard, whose renderer must have somewhere to write.
#pragma once

#include "platform/terminal_renderer.h"

class NullOutput : public TerminalOutput {
 public:
  TerminalSize Size() override { return {80, 25}; }
  ColorDepth Depth() const override { return ColorDepth::Sixteen; }
  void Clear() override {}
  void PutCell(int, int, char32_t, const TerminalStyle&) override {}
  void PutText(int, int, std::string_view) override {}
  void PlaceCursor(int, int, bool) override {}
  void Bell() override {}
  void Flush() override {}
};
