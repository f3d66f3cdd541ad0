// The start and end address entry: one hexadecimal field on the status panel, edited in
// place in the highlight colors. The two routines differ only in their row, the
// address they change and the rule it must keep.
#include "buffer/address_entry.h"

#include <string>

#include "buffer/crc.h"
#include "buffer/parse_hex.h"
#include "screen/field_editor.h"
#include "screen/screen_primitives.h"
#include "screen/status_panel.h"

namespace {

constexpr size_t kMaxDigits = 6;
constexpr int kFieldWidth = 8;
constexpr char kOutOfRange[] = "Out of range. Press any key.";

using RangeRule = bool (*)(const ProgramState& state, int32_t value);

// Edits the text in the field on row until Enter (true) or ESC (false): up to six
// hexadecimal digits, upper-cased.
bool ReadAddressText(Context& ctx, int row, std::string& text) {
  const TextField field{PanelField::kValueColumn, row, kFieldWidth, kMaxDigits, IsHexDigit,
                        true, ColorRole::Highlight, ColorRole::HighlightBackground};
  return EditTextField(ctx, field, text);
}

// Tells the operator the value was refused and waits for one key, which does nothing
// else (an extended key is taken whole, so it cannot reach the main menu).
void RefuseAddress(Context& ctx) {
  Beep(ctx);
  ShowMessage(ctx, kOutOfRange);
  ctx.keyboard.ReadKey();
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
