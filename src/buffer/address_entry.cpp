// The start and end address entry: one hexadecimal field on the status panel, edited in
// place in the highlight colors. The two routines differ only in their row, the
// address they change and the rule it must keep; the loop is written once.
#include "buffer/address_entry.h"

#include <string>

#include "buffer/crc.h"
#include "buffer/parse_hex.h"
#include "screen/status_panel.h"
#include "screen/screen_primitives.h"

namespace {

constexpr size_t kMaxDigits = 6;
constexpr int kFieldWidth = 8;
constexpr char kOutOfRange[] = "Out of range. Press any key.";

using RangeRule = bool (*)(const ProgramState& state, int32_t value);

// Edits the text in the field on row until Enter (true) or ESC (false). Extended keys
// and every other key are used up whole and add nothing.
bool ReadAddressText(Context& ctx, int row, std::string& text) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[ColorRole::Highlight], scheme[ColorRole::HighlightBackground]);
  WriteAt(ctx, PanelField::kValueColumn, row, std::string(kFieldWidth, ' '));
  for (;;) {
    // The blank behind the cursor block wipes the character a Backspace left behind.
    WriteAt(ctx, PanelField::kValueColumn, row, text + "\xDB ");
    uint8_t key = UpCase(ctx.keyboard.ReadKey());
    if (key == 0) {
      ctx.keyboard.ReadKey();
    } else if (key == KeyCode::Enter) {
      return true;
    } else if (key == KeyCode::Esc) {
      return false;
    } else if (key == KeyCode::Backspace) {
      if (!text.empty()) text.pop_back();
    } else if (IsHexDigit(key) && text.size() < kMaxDigits) {
      text += static_cast<char>(key);
    }
  }
}

// Tells the operator the value was refused and waits for one key, which does nothing
// else (an extended key is taken whole, so it cannot reach the main menu).
void RefuseAddress(Context& ctx) {
  Beep(ctx);
  ShowMessage(ctx, kOutOfRange);
  if (ctx.keyboard.ReadKey() == 0) ctx.keyboard.ReadKey();
  ShowMessage(ctx, "");
}

// The shared entry: reads the text, checks it by the rule, stores it and recomputes the
// checksum of the new range.
void EditAddress(Context& ctx, int row, int32_t ProgramState::*address, RangeRule accepts) {
  std::string text;
  if (!ReadAddressText(ctx, row, text)) return;
  int32_t value = ParseHex(text);
  if (!accepts(ctx.state, value)) {
    RefuseAddress(ctx);
    return;
  }
  ctx.state.*address = value;
  ComputeCrc(ctx);
}

}  // namespace

bool StartAddressAccepts(const ProgramState& s, int32_t v) {
  return v < s.deviceBytes && v < s.endAddress;
}

bool EndAddressAccepts(const ProgramState& s, int32_t v) {
  return v < s.deviceBytes && v > s.startAddress;
}

void EditStartAddress(Context& ctx) {
  EditAddress(ctx, PanelField::kStartAddressRow, &ProgramState::startAddress, StartAddressAccepts);
}

void EditEndAddress(Context& ctx) {
  EditAddress(ctx, PanelField::kEndAddressRow, &ProgramState::endAddress, EndAddressAccepts);
}
