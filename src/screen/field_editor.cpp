// The text field loop, written once for every one-line entry.
#include "screen/field_editor.h"

#include "screen/screen_primitives.h"
#include "platform/letter_case.h"

namespace {

constexpr char kCursorAndBlank[] = "\xDB ";

// Acts on one plain key; true when it ends the entry, with accepted set by the key.
bool ActOnFieldKey(const TextField& field, uint8_t code, std::string& text, bool& accepted) {
  if (field.upperCase) code = UpCase(code);
  if (code == KeyCode::Enter || code == KeyCode::Esc) {
    accepted = code == KeyCode::Enter;
    return true;
  }
  if (code == KeyCode::Backspace) {
    if (!text.empty()) text.pop_back();
  } else if (field.accepts(code) && text.size() < field.maxLength) {
    text += static_cast<char>(code);
  }
  return false;
}

}  // namespace

bool EditTextField(Context& ctx, const TextField& field, std::string& text) {
  const auto& scheme = ctx.state.ColorScheme;
  SetColors(ctx, scheme[field.foregroundRole], scheme[field.backgroundRole]);
  WriteAt(ctx, field.column, field.row, std::string(static_cast<size_t>(field.blankWidth), ' '));
  for (;;) {
    // The blank behind the cursor block wipes the character a Backspace left behind.
    WriteAt(ctx, field.column, field.row, text + kCursorAndBlank);
    const Key key = ctx.keyboard.ReadKey();
    bool accepted = false;
    if (!key.extended && ActOnFieldKey(field, key.code, text, accepted)) return accepted;
  }
}
