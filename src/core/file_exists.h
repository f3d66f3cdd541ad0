// The one question asked before the program opens any of its files.
#pragma once

#include <string>

#include "core/context.h"

// True when name, taken relative to the current directory (or absolute), names an
// existing ordinary file; a directory, a device or an empty name gives false. Opens
// nothing, changes nothing, reports nothing.
bool FileExists(Context& ctx, const std::string& name);
