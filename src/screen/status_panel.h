// The status panel: the right-hand box of the main screen, the last-message line, and
// the two setting values in the menu box.
#pragma once

#include "core/context.h"

// Draws the whole panel from the state; leaves the normal colors in force.
void ShowStatusPanel(Context& ctx);

// Where the panel's value fields start, for the routines that edit or overwrite them.
namespace PanelField {
constexpr int kValueColumn = 48;      // rows 14..20
constexpr int kNameColumn = 44;       // rows 4..12
constexpr int kFileNameRow = 11;
constexpr int kCurrentAddressRow = 16;
constexpr int kStartAddressRow = 18;
constexpr int kEndAddressRow = 19;
constexpr int kMessageLineRow = 22;
}  // namespace PanelField
