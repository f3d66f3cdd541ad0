// PC text attributes onto what a terminal can show: the 16 ANSI colors, 8 colors with
// bold for intensity, or no color at all. One small function, settled once per
// terminal by its color depth.
#pragma once

#include <array>
#include <cstdint>

enum class ColorDepth { Sixteen, Eight, Monochrome };

// What one cell asks of the terminal. Colors are ANSI numbers (0..15 foreground,
// 0..7 background); -1 means the terminal's default color (monochrome).
struct TerminalStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const TerminalStyle&) const = default;
};

// PC and ANSI order the low three color bits differently: PC has blue in bit 0 and red
// in bit 2, ANSI the other way round, so blue/red and cyan/brown swap.
constexpr int PcToAnsiColor(int pc) {
  return (pc & 0x0A) | ((pc & 0x01) << 2) | ((pc & 0x04) >> 2);
}

// Perceived brightness of the 16 PC colors (0 black .. 255 white), for monochrome.
inline constexpr std::array<int, 16> kPcBrightness = {
    0, 20, 100, 120, 50, 70, 90, 170, 85, 110, 200, 220, 130, 150, 240, 255,
};

// The style of a PC attribute (foreground 0..15 + 16 * background 0..7; the blink bit
// is ignored) on a terminal of the given depth. Monochrome shows highlighted text (a
// background lighter than its text, or light grey) in reverse video.
constexpr TerminalStyle StyleForAttribute(uint8_t attribute, ColorDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool intense = (foreground & 0x08) != 0;
  switch (depth) {
    case ColorDepth::Sixteen:
      return {PcToAnsiColor(foreground), PcToAnsiColor(background), false, false};
    case ColorDepth::Eight:
      return {PcToAnsiColor(foreground & 0x07), PcToAnsiColor(background), intense, false};
    case ColorDepth::Monochrome: {
      const bool light = background == 7 ||
                         kPcBrightness[background] > kPcBrightness[foreground];
      return {-1, -1, intense && !light, light};
    }
  }
  return {};
}
