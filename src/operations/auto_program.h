// Auto program: blank check, program and compare in one command.
#pragma once

#include "core/context.h"

// Runs BlankCheck, ProgramDevice(unattended) and the 5 V compare, each only after the
// one before succeeded; a full success leaves one combined message.
void AutoProgram(Context& ctx);
