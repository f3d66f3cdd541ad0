// The walk that reads every worked byte of the device and compares it with the buffer
// bit by bit, going on past the differences, and returns what it found: the counts, the
// first addresses and the bytes it lists. The check and the difference report run on
// it and record its findings in the outcome; it reaches the hardware only through the
// operation frame and ProgrammerPort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"
#include "operations/operation_frame.h"

struct ComparisonWalk {
  ProgrammerSetUp setUp;
  Step step = Step::Compare;
  ListedBytes listed = ListedBytes::Differing;  // NeedingErase, or every differing byte
  size_t listLimit = 0;  // how many of them the findings keep
};

// One compared byte: its bits to program (1 read where 0 is wanted), its bits to erase
// (0 read where 1 is wanted), and whether a walk listing `listed` lists it.
struct ByteComparison {
  int toProgram = 0;
  int toErase = 0;
  bool listed = false;
};

// The rule for one byte, the device's read against the buffer's wanted.
ByteComparison CompareByte(uint8_t wanted, uint8_t read, ListedBytes listed);

// What the walk found.
struct ComparisonFindings {
  WalkOutcome walk;
  ComparisonCounts counts;
  ByteList listed;
  ListedBytes listedBytes;
};

// Adds one compared byte to the findings: its counts, and the byte to the list while
// it has room when it is one the walk lists.
void CountComparedByte(ComparisonFindings& findings, FailedByte byte);

// Sets the programmer up as walk says, announces its step and compares every worked
// byte; only Esc or a request to end the program stops it. A complete walk resets the
// programmer; a stopped one leaves it to the idle state. The caller has made the
// refusals and gives the outcome its message.
ComparisonFindings RunComparisonWalk(Context& ctx, const ComparisonWalk& walk);

// What a comparing operation found: how it ended (Done; NeedsErasing or Differs;
// Stopped; or the kind of its refusal), with the walk's counts and listed bytes.
struct ComparisonReport {
  OutcomeKind what = OutcomeKind::None;
  ComparisonCounts counts;
  ByteList listed;
  bool Passed() const { return what == OutcomeKind::Done; }
};

// The report of an operation that refused before its walk, as its outcome says.
ComparisonReport RefusedComparison(const Context& ctx);

// Ends a comparing operation: FinishOperation with what, message and address, then the
// findings recorded in the outcome; returns them as the report, whose kind is
// PortFailed when the port failed.
ComparisonReport FinishComparison(Context& ctx, OutcomeKind what, std::string_view message,
                                  int32_t address, ComparisonFindings findings);

// The message a comparing operation gives a walk stopped before endAddress.
using StoppedComparisonMessage = std::string (*)(const ComparisonCounts& counts);

// Ends a comparing operation whose walk did not go to endAddress, at the address where
// it ended: PortFailed when the port failed, otherwise Stopped with stoppedMessage (the
// comparing walk goes on past every byte, so a failed byte stops it no other way).
ComparisonReport FinishUnfinishedComparison(Context& ctx, StoppedComparisonMessage stoppedMessage,
                                            ComparisonFindings findings);
