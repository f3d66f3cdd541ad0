// Typing a new data file name in place, in the status panel's file name field.
#pragma once

#include <string>

#include "core/context.h"

// Lets the operator type a name of up to 35 characters (codes 0x21..0x5F after the
// letters are upper-cased). Enter: returns the text typed and sets lastMessage to
// "Filename changed."; Esc: returns dataFileName as it was.
std::string EditFileName(Context& ctx);

constexpr int kFileNameLength = 35;
