// The walk that reads every worked byte of the device and compares it with the buffer
// bit by bit, going on past the differences: the figures it counts go into the
// outcome's comparison record. The check and the difference report run on it; it
// reaches the hardware only through the operation frame and ProgrammerPort.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "operations/operation_frame.h"

// Which bytes the outcome lists.
enum class ListedBytes { Differing, NeedingErase };

struct ComparisonWalk {
  ProgrammerSetUp setUp;
  Step step = Step::Compare;
  ListedBytes listed = ListedBytes::Differing;
  size_t listLimit = 0;  // how many of them the outcome keeps
};

// Adds one compared byte, the device's read against the buffer's wanted, to counts
// (and to its list, while it has room, when the byte is one the walk lists).
void CountComparedByte(ComparisonCounts& counts, const ComparisonWalk& walk,
                       FailedByte byte);

// Sets the programmer up as walk says, announces its step and compares every worked
// byte; only Esc or a request to end the program stops it. A complete walk resets the
// programmer; a stopped one leaves it to the idle state. The caller has made the
// refusals and gives the outcome its message.
WalkOutcome RunComparisonWalk(Context& ctx, const ComparisonWalk& walk);
