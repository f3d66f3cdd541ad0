// The option-driven device commands and the listed bytes' lines.
#include "batch/batch_comparisons.h"

#include <algorithm>
#include <vector>

#include "batch/byte_list.h"
#include "buffer/data_buffer.h"
#include "core/hex_string.h"
#include "operations/auto_program.h"
#include "operations/check_device.h"
#include "operations/diff_device.h"
#include "operations/program_device.h"
#include "operations/read_device.h"

namespace {

// The range's bytes as the image buffer holds them after a read.
std::vector<uint8_t> RangeImage(const ProgramState& s) {
  std::vector<uint8_t> bytes;
  VisitWorkedBytes(s, [&](std::span<const uint8_t> block) {
    bytes.insert(bytes.end(), block.begin(), block.end());
  });
  return bytes;
}

// Notes every byte of this pass that differs from the first pass and from every pass
// before: other[p] is the first read of it that was not the first pass's.
void NoteOtherReads(const ProgramState& s, const std::vector<uint8_t>& first,
                    std::vector<int>& other) {
  for (size_t p = 0; p < first.size(); ++p) {
    const uint8_t now = (*s.DataBuffer[p / kBlockSize])[p % kBlockSize];
    if (now != first[p] && other[p] < 0) other[p] = now;
  }
}

// The bytes that differ between passes, into the outcome: counted, the first of them,
// and listed as address, first read, other read while the list has room.
void NotePassDifferences(const ProgramState& s, const std::vector<uint8_t>& first,
                         const std::vector<int>& other, OperationOutcome& outcome) {
  ComparisonCounts& counts = outcome.comparison;
  outcome.listed = ByteList(kPassDifferencesListed);
  outcome.listedBytes = ListedBytes::DifferingBetweenPasses;
  for (size_t p = 0; p < first.size(); ++p) {
    if (other[p] < 0) continue;
    const auto address = static_cast<int32_t>(s.startAddress + static_cast<int64_t>(p));
    if (counts.bytesDiffering++ == 0) counts.firstDifference = address;
    outcome.listed.Note({address, first[p], static_cast<uint8_t>(other[p])});
  }
}

}  // namespace

void RunRead(Context& ctx, const BatchOptions& options) {
  ProgramState& s = ctx.state;
  ReadDevice(ctx);
  if (options.passes < 2 || s.lastOutcome.what != OutcomeKind::Done) return;
  const std::vector<uint8_t> first = RangeImage(s);
  std::vector<int> other(first.size(), -1);
  for (int pass = 2; pass <= options.passes; ++pass) {
    ReadDevice(ctx);
    if (s.lastOutcome.what != OutcomeKind::Done) return;
    NoteOtherReads(s, first, other);
  }
  if (std::all_of(other.begin(), other.end(), [](int read) { return read < 0; })) return;
  s.lastOutcome.what = OutcomeKind::PassesDiffer;
  NotePassDifferences(s, first, other, s.lastOutcome);
  const ComparisonCounts& counts = s.lastOutcome.comparison;
  s.lastMessage = "Device reads differ between passes in " +
                  std::to_string(counts.bytesDiffering) + " bytes, first at " +
                  HexString(counts.firstDifference, 6) + ".";
}

// Turns the parsed switches into the mode arguments of the device routines, and afterwards joins
// the bytes a comparison left in its outcome into one text.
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
  // The two switches are independent: --at-6v alone gives SixVolts with First, --all alone
  // FiveVolts with All.
  DiffDevice(ctx, options.atSixVolts ? Supply::SixVolts : Supply::FiveVolts,
             options.listAll ? DiffList::All : DiffList::First);
}

std::string ListedByteLines(const OperationOutcome& outcome) {
  if (outcome.listedBytes == ListedBytes::Failed) return {};
  if (outcome.listedBytes == ListedBytes::DifferingBetweenPasses) {
    return ListLines(outcome.listed) + CutListLine(outcome.listed.NotKept());
  }
  const std::string_view remedy = outcome.listedBytes == ListedBytes::Differing
                                      ? "--all lists them"
                                      : "diff --all lists every differing byte";
  return ListLines(outcome.listed) + CutListLine(outcome.listed.NotKept(), remedy);
}
