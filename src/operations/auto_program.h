// Auto program: blank check, program and compare in one command.
#pragma once

#include "core/context.h"

// What the auto program makes sure of before programming: that the device is blank,
// or that it can take the buffer over what it holds (CheckDevice).
enum class AutoFirstStep { BlankCheck, CheckOver };

// Runs BlankCheck, ProgramDevice(unattended) and the 5 V compare, each only after the
// one before succeeded; a full success leaves one combined message.
void AutoProgram(Context& ctx);
// The same with the first step given: CheckOver runs CheckDevice in place of the blank
// check and ends a full success with "Device checked, Programmed and Compared OK".
void AutoProgram(Context& ctx, AutoFirstStep first);
