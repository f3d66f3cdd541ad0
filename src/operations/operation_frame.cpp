// The shared parts of the device operations that are not the walk itself: refusals,
// progress, the stop test, the set-up and the outcome.
#include "operations/operation_frame.h"

#include <cstring>

#include "screen/status_panel.h"
#include "hardware/emergency_idle.h"
#include "hardware/socket_config.h"
#include "platform/keyboard.h"
#include "screen/screen_primitives.h"
#include "core/hex_string.h"

namespace {

// Blocks that really exist, counted from block 0 up to lastBlock.
int32_t AllocatedBlocks(const ProgramState& state) {
  int32_t blocks = 0;
  while (blocks <= state.lastBlock && blocks < kMaxBlocks && state.DataBuffer[blocks]) ++blocks;
  return blocks;
}

void ConfigureSocket(Context& ctx, SocketUse socket) {
  switch (socket) {
    case SocketUse::Read: ConfigureReadSocket(ctx); return;
    case SocketUse::Program: ConfigureProgramSocket(ctx); return;
  }
}

// Tells the port first and the clock last at the start (the trace reserves its room
// before the clock may lock the memory), the other way round at the end.
void NoteOperationPoint(Context& ctx, OperationPoint point) {
  if (point == OperationPoint::Start) NotePortOperation(ctx, point);
  ctx.clock.NoteOperation(point);
  if (point != OperationPoint::Start) NotePortOperation(ctx, point);
}

// Tells the port which device type the operation works on: its size and part number
// (the first word of its description).
void NoteDeviceInSocket(Context& ctx) {
  const ProgramState& s = ctx.state;
  std::string part;
  if (s.deviceIndex > 0 && s.deviceIndex <= s.typeCount) {
    part = Description(s.TypeLibrary[s.deviceIndex]);
    part = part.substr(0, part.find(' '));
  }
  NotePortDeviceType(ctx, s.deviceIndex > 0 ? s.deviceBytes : 0, part);
}

// The longest message the status panel's line and the batch outcome line take whole.
constexpr size_t kMessageLimit = 59;

// The idle state written as the crash handler writes it: without waits and through
// the emergency path, since the ordinary accesses are failing.
void AttemptIdleAtFailedPort(Context& ctx) {
  WriteEmergencyIdle(ctx.port, ctx.state.portBase, ctx.state.signalShadow,
                     ctx.state.socketShadow);
}

}  // namespace

std::string PortFailureMessage(const ProgramState& state) {
  const std::string lead = "Port " + PortName(state) + " failed: ";
  std::string reason = std::strerror(state.portHealth.error);
  const size_t room = kMessageLimit - lead.size() - 1;
  if (reason.size() > room) reason.resize(room);
  return lead + reason + ".";
}

void ReportPortFailure(Context& ctx) {
  AttemptIdleAtFailedPort(ctx);
  ctx.state.lastMessage = PortFailureMessage(ctx.state);
  ctx.state.lastOutcome = OutcomeOf(OutcomeKind::PortFailed, ctx.state.lastAddress);
  Beep(ctx);
  FlushPortRecords(ctx);
}

void NoteBetweenBytes(Context& ctx) {
  ctx.keyboard.ShowScreenIfDue();
  NoteOperationPoint(ctx, OperationPoint::BetweenBytes);
}

std::string PortName(const ProgramState& state) {
  return state.portDevice.empty() ? PortBaseText(state.portBase) : state.portDevice;
}

bool RequirePort(Context& ctx) {
  const PortCheck check = ClaimPort(ctx);
  if (check.available) return true;
  ctx.state.lastMessage = "Port " + PortName(ctx.state) + " not available: " + check.reason + ".";
  ctx.state.lastOutcome = OutcomeOf(OutcomeKind::PortNotAvailable, ctx.state.lastAddress);
  Beep(ctx);
  return false;
}

bool RequireFastPort(Context& ctx) {
  const int64_t accessNs = MeasureAccessNs(ctx);
  if (accessNs <= kSlowestProgrammingAccessNs) return true;
  ctx.state.lastMessage = "Port " + PortName(ctx.state) + " too slow to program: " +
                          std::to_string(accessNs / 1000) + " us an access.";
  ctx.state.lastOutcome = OutcomeOf(OutcomeKind::PortNotAvailable, ctx.state.lastAddress);
  Beep(ctx);
  return false;
}

bool RequireDevice(Context& ctx) {
  if (ctx.state.deviceIndex != 0) return true;
  ctx.state.lastMessage = "No device type selected.";
  ctx.state.lastOutcome = OutcomeOf(OutcomeKind::NoDeviceType, ctx.state.lastAddress);
  Beep(ctx);
  return false;
}

bool RequireBufferRange(Context& ctx) {
  const ProgramState& s = ctx.state;
  int64_t needed = static_cast<int64_t>(s.endAddress) - s.startAddress + 1;
  int64_t capacity = static_cast<int64_t>(AllocatedBlocks(s)) * kBlockSize;
  if (needed <= capacity) return true;
  ctx.state.lastMessage = "Range exceeds memory buffer.";
  ctx.state.lastOutcome = OutcomeOf(OutcomeKind::RangeExceedsBuffer, ctx.state.lastAddress);
  Beep(ctx);
  return false;
}

void ShowProgress(Context& ctx, int32_t address) {
  if (++ctx.state.progressDivider < 10) return;
  ctx.state.progressDivider = 0;
  ReportProgress(ctx, address);
}

bool WindDownRequested(Context& ctx) {
  return ctx.keyboard.QuitRequested() || PortInterrupted(ctx);
}

bool StopRequested(Context& ctx) {
  if (PortInterrupted(ctx)) return true;
  if (!ctx.keyboard.KeyPressedBetweenBytes()) return false;
  return ctx.keyboard.ReadKey().Is(KeyCode::Esc);
}

void SetUpProgrammer(Context& ctx, const ProgrammerSetUp& setUp) {
  // A job-control stop waits until the operation has ended, so the process is never
  // stopped with a byte half programmed.
  ctx.state.lastOutcome = {};
  ctx.signals.HoldStops();
  NoteOperationPoint(ctx, OperationPoint::Start);
  NoteDeviceInSocket(ctx);
  ResetProgrammer(ctx);
  if (setUp.socketBeforeEnable) ConfigureSocket(ctx, setUp.socket);
  if (setUp.supply == Supply::SixVolts) SelectVcc6V(ctx, Supply::SixVolts);
  SetProgrammerEnable(ctx, true);
  SetWriteMode(ctx, false);
  SetSpareSignal(ctx, 0);
  if (!setUp.socketBeforeEnable) ConfigureSocket(ctx, setUp.socket);
}

bool FinishOperation(Context& ctx, OutcomeKind what, std::string_view message, int32_t address,
                     EndBeep beep) {
  NoteOperationPoint(ctx, OperationPoint::End);
  const bool failed = PortFailed(ctx);
  if (failed) AttemptIdleAtFailedPort(ctx);
  ctx.state.lastOutcome.what = failed ? OutcomeKind::PortFailed : what;
  ctx.state.lastOutcome.address = address;
  ctx.state.lastMessage = failed ? PortFailureMessage(ctx.state) : std::string(message);
  ctx.state.lastAddress = address;
  ShowMessage(ctx, "");
  if (failed || beep == EndBeep::Beep) Beep(ctx);
  FlushPortRecords(ctx);
  ctx.signals.ReleaseStops();
  return !failed;
}

void FinishAtFailedPort(Context& ctx, int32_t address) {
  FinishOperation(ctx, OutcomeKind::PortFailed, "", address, EndBeep::Beep);
}
