// CONFIG.VLK: the port base, the device type index, the data file name and the ID
// check, four text lines kept from one run to the next.
#pragma once

#include "shell/context.h"

constexpr const char* kConfigFileName = "CONFIG.VLK";

// Reads CONFIG.VLK, if there is one: sets the four settings, selects the stored device
// type, and loads the stored data file (or blanks the buffer when there is none). A
// line that holds no number in its range leaves that setting at its start-up value.
void LoadConfig(Context& ctx);
// Replaces CONFIG.VLK with the four settings, lines ended by CR LF. The old file stays
// whole unless the new one was written completely; false when it could not be.
bool SaveConfig(Context& ctx);
