// The file name field: the field editor at the panel's file name value, in the
// highlight colors. No check is made that the name is valid or that the file exists.
#include "files/file_name_entry.h"

#include "screen/field_editor.h"
#include "screen/screen_primitives.h"
#include "screen/status_panel.h"

namespace {

bool Accepted(uint8_t code) { return code >= 0x21 && code <= 0x5F; }

}  // namespace

std::string EditFileName(Context& ctx) {
  const int column = PanelField::kNameColumn;
  const int row = PanelField::kFileNameRow;
  const TextField field{column, row, kFileNameLength, kFileNameLength, Accepted, true,
                        ColorRole::Highlight, ColorRole::HighlightBackground};
  std::string text;
  std::string result = ctx.state.dataFileName;
  if (EditTextField(ctx, field, text)) {
    result = text;
    ctx.state.lastMessage = "Filename changed.";
  }
  ctx.console.SetBackground(ctx.state.ColorScheme[ColorRole::Background]);
  WriteAt(ctx, column, row, std::string(kFileNameLength, ' '));
  return result;
}
