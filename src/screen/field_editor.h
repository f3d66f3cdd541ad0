// The one-line text field edited in place (the address range, a device description, the
// data file name): the text typed, a full block standing for the cursor and one blank.
// Backspace removes the last character, Enter accepts, Esc abandons; extended keys and
// characters the field does not take are read whole and add nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/context.h"

// Where a field stands and what it takes.
struct TextField {
  int column;
  int row;
  int blankWidth;                  // cells blanked before the first key is read
  size_t maxLength;                // characters the text may hold
  bool (*accepts)(uint8_t code);   // the character codes that may be typed
  bool upperCase;                  // letters are upper-cased before they are tested
  int foregroundRole;              // ColorRole of the text
  int backgroundRole;              // ColorRole behind it
};

// Edits text (which starts as given) in the field until Enter (true) or Esc (false);
// text holds what was typed either way. Leaves the field's colors in force.
bool EditTextField(Context& ctx, const TextField& field, std::string& text);
