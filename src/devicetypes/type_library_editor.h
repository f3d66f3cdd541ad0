// The type library editor: a full screen on which the operator browses the
// TypeLibrary page by page, changes entries, adds and saves them, and selects one.
#pragma once

#include "core/context.h"

// Runs the editor until ESC (nothing selected) or ENTER on an entry (that entry
// becomes the current device and lastMessage says so). Leaves the screen drawn.
void TypeLibraryEditor(Context& ctx);
