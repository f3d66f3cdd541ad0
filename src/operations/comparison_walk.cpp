// The comparing walk, the rule for one compared byte, and the end of a comparing
// operation.
#include "operations/comparison_walk.h"

#include <bit>
#include <utility>

#include "screen/status_panel.h"

// Compares the device with the buffer and carries on past differences, so one pass yields the full
// counts. RunComparisonWalk hands each byte it reads to CountComparedByte, which gets the bit
// counts from CompareByte and adds them to one ComparisonFindings. The caller then looks at how
// the walk ended: a complete one goes to FinishComparison with the caller's verdict, any other to
// FinishUnfinishedComparison, which ends in FinishComparison too.
ByteComparison CompareByte(uint8_t wanted, uint8_t read, ListedBytes listed) {
  ByteComparison byte;
  // With wanted 0x0F and read 0x3C, read & ~wanted is 0x30, two bits to program, and wanted &
  // ~read is 0x03, two to erase. The casts are needed because ~ promotes to int, which
  // std::popcount does not accept.
  byte.toProgram = std::popcount(static_cast<uint8_t>(read & ~wanted));
  byte.toErase = std::popcount(static_cast<uint8_t>(wanted & ~read));
  byte.listed = listed == ListedBytes::NeedingErase ? byte.toErase > 0 : read != wanted;
  return byte;
}

void CountComparedByte(ComparisonFindings& findings, FailedByte byte) {
  if (byte.read == byte.wanted) return;
  const ByteComparison compared = CompareByte(byte.wanted, byte.read, findings.listedBytes);
  ComparisonCounts& counts = findings.counts;
  ++counts.bytesDiffering;
  counts.bitsToProgram += compared.toProgram;
  counts.bitsToErase += compared.toErase;
  // A negative address means none found yet, since 0 is a valid address.
  if (counts.firstDifference < 0) counts.firstDifference = byte.address;
  if (compared.toErase > 0) {
    ++counts.bytesNeedingErase;
    if (counts.firstNeedingErase < 0) counts.firstNeedingErase = byte.address;
  }
  if (compared.listed) findings.listed.Note(byte);
}

ComparisonFindings RunComparisonWalk(Context& ctx, const ComparisonWalk& walk) {
  SetUpProgrammer(ctx, walk.setUp);
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  AnnounceStep(ctx, walk.step);
  // The list takes its room here, so the walk itself allocates nothing.
  ComparisonFindings findings{.walk = {WalkEnd::Complete, 0},
                              .counts = {},
                              .listed = ByteList(walk.listLimit),
                              .listedBytes = walk.listed};
  findings.walk = WalkAddresses(ctx, [&](int32_t address, BufferPosition position) {
    const uint8_t read = ReadDeviceByte(ctx);
    // A value read through a failed port is not counted as a difference.
    if (!PortFailed(ctx)) {
      CountComparedByte(findings, {address, BufferByte(ctx.state, position), read});
    }
    return true;
  });
  if (findings.walk.end == WalkEnd::Complete) ResetProgrammer(ctx);
  return findings;
}

ComparisonReport RefusedComparison(const Context& ctx) {
  return {.what = ctx.state.lastOutcome.what, .counts = {}, .listed = {}};
}

ComparisonReport FinishComparison(Context& ctx, OutcomeKind what, std::string_view message,
                                  int32_t address, ComparisonFindings findings) {
  FinishOperation(ctx, what, message, address, EndBeep::Beep);
  OperationOutcome& outcome = ctx.state.lastOutcome;
  // FinishOperation comes first, as the findings are added to the outcome it leaves. The list is
  // copied here before the return moves it away.
  outcome.comparison = findings.counts;
  outcome.listed = findings.listed;
  outcome.listedBytes = findings.listedBytes;
  // A port that failed is the end, whatever the walk found before it.
  return {.what = outcome.what, .counts = findings.counts, .listed = std::move(findings.listed)};
}

ComparisonReport FinishUnfinishedComparison(Context& ctx, StoppedComparisonMessage stoppedMessage,
                                            ComparisonFindings findings) {
  const int32_t address = findings.walk.address;
  if (findings.walk.end == WalkEnd::PortFailed) {
    return FinishComparison(ctx, OutcomeKind::PortFailed, "", address, std::move(findings));
  }
  // The message is built from the counts before findings is moved into the call.
  const std::string message = stoppedMessage(findings.counts);
  return FinishComparison(ctx, OutcomeKind::Stopped, message, address, std::move(findings));
}
