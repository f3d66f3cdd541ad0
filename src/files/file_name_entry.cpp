// The file name field: the text, a full block standing for the cursor and one blank,
// in the highlight colors at the panel's file name value. No check is made that the
// name is valid or that the file exists.
#include "files/file_name_entry.h"

#include "screen/status_panel.h"
#include "screen/screen_primitives.h"

namespace {

constexpr uint8_t kCursorBlock = 0xDB;

bool Accepted(uint8_t key) { return key >= 0x21 && key <= 0x5F; }

}  // namespace

std::string EditFileName(Context& ctx) {
  const auto& scheme = ctx.state.ColorScheme;
  const int column = PanelField::kNameColumn;
  const int row = PanelField::kFileNameRow;
  SetColors(ctx, scheme[ColorRole::Highlight], scheme[ColorRole::HighlightBackground]);
  WriteAt(ctx, column, row, std::string(kFileNameLength, ' '));
  std::string text;
  uint8_t key = 0;
  while (key != KeyCode::Enter && key != KeyCode::Esc) {
    WriteAt(ctx, column, row, text + static_cast<char>(kCursorBlock) + ' ');
    key = UpCase(ctx.keyboard.ReadKey());
    if (key == 0) {
      ctx.keyboard.ReadKey();  // an extended key is used up whole
    } else if (Accepted(key)) {
      if (text.size() < kFileNameLength) text += static_cast<char>(key);
    } else if (key == KeyCode::Backspace && !text.empty()) {
      text.pop_back();
    }
  }
  std::string result = ctx.state.dataFileName;
  if (key == KeyCode::Enter) {
    result = text;
    ctx.state.lastMessage = "Filename changed.";
  }
  ctx.console.SetBackground(scheme[ColorRole::Background]);
  WriteAt(ctx, column, row, std::string(kFileNameLength, ' '));
  return result;
}
