// The option-driven device commands and the listed bytes' lines.
#include "batch/batch_comparisons.h"

#include "batch/byte_list.h"
#include "operations/auto_program.h"
#include "operations/check_device.h"
#include "operations/diff_device.h"
#include "operations/program_device.h"

void RunProgram(Context& ctx, const BatchOptions& options) {
  if (options.over) {
    ProgramDeviceOver(ctx);
  } else {
    ProgramDevice(ctx, ProgramMode::AskFirst);
  }
}

void RunAuto(Context& ctx, const BatchOptions& options) {
  AutoProgram(ctx, options.over ? AutoFirstStep::CheckOver : AutoFirstStep::BlankCheck);
}

void RunDiff(Context& ctx, const BatchOptions& options) {
  DiffDevice(ctx, options.atSixVolts ? Supply::SixVolts : Supply::FiveVolts,
             options.listAll ? DiffList::All : DiffList::First);
}

std::string ListedByteLines(const OperationOutcome& outcome) {
  if (outcome.listedBytes == ListedBytes::Failed) return {};
  const std::string_view remedy = outcome.listedBytes == ListedBytes::Differing
                                      ? "--all lists them"
                                      : "diff --all lists every differing byte";
  return ListLines(outcome.listed) + CutListLine(outcome.listed.NotKept(), remedy);
}
