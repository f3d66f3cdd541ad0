// Socket configuration by device size: the read or program pattern of the SocketLatch's
// seven socket lines for the size code (the patterns are wiring, in
// core/programmer_wiring.h), written line by line through SetSocketLine. Line 4
// (writeMode) is no socket line and is never touched here.
#pragma once

#include "core/context.h"
#include "core/programmer_wiring.h"

// Writes the read pattern for sizeCode (at least 200 ms); nothing for an unknown size.
void ConfigureReadSocket(Context& ctx);
// Writes the program pattern for sizeCode (at least 200 ms); nothing for an unknown size.
void ConfigureProgramSocket(Context& ctx);
