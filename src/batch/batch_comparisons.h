// The device commands of velkor-batch whose options choose how they run (program and
// auto with --over, diff with --all and --at-6v), and the lines of the bytes that a
// check or a difference report lists on standard error.
#pragma once

#include <string>

#include "batch/batch_options.h"
#include "core/context.h"

// How many bytes that differ between read passes standard error lists.
constexpr size_t kPassDifferencesListed = 32;

// read FILE: ReadDevice, with --passes N the range read N times; a byte that any pass
// reads otherwise than the first fails the run (PassesDiffer), its first and other read
// listed in the outcome's comparison.
void RunRead(Context& ctx, const BatchOptions& options);
// program FILE: ProgramDevice, or with --over ProgramDeviceOver.
void RunProgram(Context& ctx, const BatchOptions& options);
// auto FILE: AutoProgram, with --over its first step the check.
void RunAuto(Context& ctx, const BatchOptions& options);
// diff FILE: DiffDevice at 5 V, or 6 V with --at-6v, its first bytes or all listed.
void RunDiff(Context& ctx, const BatchOptions& options);

// One "address wanted read" line for each byte the outcome lists, when a comparing
// walk made its list (check, diff, and the check of --over); none for failed bytes.
std::string ListedByteLines(const OperationOutcome& outcome);
