// The six screen and message helpers. They use the console and the tone only.
#include "screen/screen_primitives.h"

// Helpers that act at once on the console, tone and clock held in ctx and keep no state of their
// own, so the cursor and colors one call leaves behind carry into the next.
void WriteAt(Context& ctx, int column, int row, std::string_view text) {
  ctx.console.MoveCursor(column, row);
  ctx.console.Write(text);
}

std::string RepeatChar(uint8_t character, uint8_t count) {
  return std::string(count, static_cast<char>(character));
}

void SetColors(Context& ctx, int foreground, int background) {
  // The masks wrap rather than clamp: background 9 becomes 1.
  ctx.console.SetForeground(foreground & 0x0F);
  ctx.console.SetBackground(background & 0x07);
}

void ShowMessage(Context& ctx, std::string_view text) {
  const auto& scheme = ctx.state.ColorScheme;
  ctx.console.SetBackground(scheme[ColorRole::Background]);
  ctx.console.MoveCursor(1, kMessageRow);
  ctx.console.ClearToEndOfRow();
  if (!text.empty()) {
    SetColors(ctx, scheme[ColorRole::Highlight], scheme[ColorRole::HighlightBackground]);
    int length = static_cast<int>(text.size());
    // Rounds half the length up: 10 characters start at column 35, 11 at 34, and 78 is the longest
    // text that still starts at column 1.
    WriteAt(ctx, 40 - (length + 1) / 2, kMessageRow, text);
  }
  // Runs for an empty text too, so callers always get the normal colors back, not the ones they
  // had set.
  SetColors(ctx, scheme[ColorRole::Normal], scheme[ColorRole::Background]);
}

void Beep(Context& ctx) {
  ctx.tone.StartTone(800);
  if (ctx.tone.Sounds()) ctx.clock.DelayMs(150);
  ctx.tone.StopTone();
}

