// The programming operation over the operation frame, and the programming of one
// byte. Every way out of a started run writes the read socket configuration and then
// resets the programmer.
#include "operations/program_device.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "screen/status_panel.h"
#include "hardware/socket_config.h"
#include "hardware/timing.h"
#include "operations/operation_frame.h"
#include "screen/screen_primitives.h"

namespace {

// The message of a run that leaves every worked byte as the buffer has it.
constexpr const char* kProgrammedOkMessage = "Device has been programmed OK.";

// A pulse wait of more milliseconds than this is slept in pieces of at most this many,
// with a quit request looked for between them.
constexpr int64_t kWaitPieceMs = 99;

// The wait of a pulse of ms milliseconds. Up to kWaitPieceMs it is one wait; a longer
// one ends after the piece in which a quit was requested, so that no pulse outlasts a
// quit request by more than 100 ms.
void WaitPulseMs(Context& ctx, int64_t ms) {
  if (ms <= kWaitPieceMs) {
    WaitProgrammerMs(ctx, static_cast<int>(ms));
    return;
  }
  for (int64_t left = ms; left > 0;) {
    const int64_t piece = left < kWaitPieceMs ? left : kWaitPieceMs;
    WaitProgrammerMs(ctx, static_cast<int>(piece));
    left -= piece;
    if (WindDownRequested(ctx)) return;
  }
}

// The wait of a pulse of widths calibrated 0.1 ms waits, ended early by a quit.
void WaitPulseWidths(Context& ctx, int32_t widths) {
  for (int32_t i = 0; i < widths; ++i) {
    if (i > 0 && WindDownRequested(ctx)) return;
    PulseDelay(ctx);
  }
}

// One programming pulse of widths pulse widths: pulseWidth ms each as a platform wait,
// or widths calibrated 0.1 ms waits when pulseWidth is not above 0. Between the two
// programLine changes there is nothing but the wait: nothing is drawn, written or
// allocated there. Its real width, from programLine low to high on the monotonic
// clock, goes into the run's histogram.
void GivePulse(Context& ctx, int32_t widths) {
  const int16_t pulseWidth = ctx.state.CurrentDevice.pulseWidth;
  const int64_t askedNs = pulseWidth > 0 ? int64_t{widths} * pulseWidth * 1'000'000
                                         : int64_t{widths} * kPulseNs;
  SetVpp(ctx, true);
  SetWriteMode(ctx, true);
  SetSpareSignal(ctx, 0);
  SettleDelay(ctx);
  if (PortFailed(ctx)) return;  // no pulse to time on a port that has failed
  ctx.state.pulseOn = true;
  SetProgramLine(ctx, 0);
  const uint64_t lowNs = ctx.clock.NowNs();
  if (pulseWidth > 0) {
    WaitPulseMs(ctx, static_cast<int64_t>(widths) * pulseWidth);
  } else {
    WaitPulseWidths(ctx, widths);
  }
  SetProgramLine(ctx, 1);
  const uint64_t highNs = ctx.clock.NowNs();
  ctx.state.pulseOn = false;
  RecordPulse(ctx.state.pulseHistogram, static_cast<int64_t>(highNs - lowNs), askedNs);
  SettleDelay(ctx);
  SetWriteMode(ctx, false);
}

// The state of one programming run's failure handling.
struct FailureState {
  bool nonstop = false;
  bool errorSeen = false;
};

// The question after a failed byte. False when the operator answers Stop.
bool AskAfterFailure(Context& ctx, FailureState& failures) {
  failures.errorSeen = true;
  const Answer answer = Ask(ctx, Question::ProgramByteFailed);
  if (answer == Answer::Stop) return false;
  AnnounceStep(ctx, Step::Program);
  if (answer == Answer::Nonstop) failures.nonstop = true;
  return true;
}

// Whether the algorithm programs with pulses; the others only read back.
bool GivesPulses(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::QuickPulse: return true;
    case Algorithm::Quick512K:
    case Algorithm::MultipleVerify:
    case Algorithm::Unknown: return false;
  }
  return false;
}

// The end of every started run: read socket, then the idle state; then the port is
// told how long the run's pulses lasted.
void EndRun(Context& ctx) {
  ConfigureReadSocket(ctx);
  ResetProgrammer(ctx);
  NotePortPulses(ctx, SummarizePulses(ctx.state.pulseHistogram));
}

// ProgramByte, which also leaves the last byte read back in readBack.
bool ProgramByteReadingBack(Context& ctx, uint8_t data, uint8_t& readBack) {
  const CurrentDeviceParameters& device = ctx.state.CurrentDevice;
  const bool pulsed = GivesPulses(AlgorithmOf(device.algorithm));
  const int32_t attempts = device.pulseRetries > 0 ? device.pulseRetries : 1;
  SetProgramLine(ctx, 1);
  WriteDataLatch(ctx, data);
  for (int32_t attempt = 1; attempt <= attempts; ++attempt) {
    if (pulsed) GivePulse(ctx, 1);
    // After a quit request no more pulses: one read-back says whether the byte took
    // (a cut pulse may have been too short), and the run's end follows at once. A
    // failed port ends the byte at once: what it reads back counts for nothing.
    readBack = ReadDeviceByte(ctx);
    if (PortFailed(ctx)) return false;
    if (WindDownRequested(ctx)) return readBack == data;
    if (readBack != data) continue;
    if (pulsed && device.finalPulseFactor > 0) {
      GivePulse(ctx, device.finalPulseFactor * attempt);
      if (PortFailed(ctx)) return false;
      if (WindDownRequested(ctx)) {
        readBack = ReadDeviceByte(ctx);
        return readBack == data && !PortFailed(ctx);
      }
    }
    return true;
  }
  return false;
}

// The work at one worked address: the byte programmed, and a failure noted in the
// outcome and then passed over or asked about. False when the operator stops.
bool ProgramAt(Context& ctx, FailureState& failures, int32_t address, uint8_t wanted) {
  uint8_t readBack = 0;
  if (ProgramByteReadingBack(ctx, wanted, readBack)) return true;
  if (PortFailed(ctx)) return true;  // the walk ends at the failure; nothing to ask
  OperationOutcome& outcome = ctx.state.lastOutcome;
  NoteFailedByte(outcome, {address, wanted, readBack});
  // A byte cut short by a quit that did not read back right is not asked about: it
  // counts as failed, and the stop test ends the run at it.
  if (WindDownRequested(ctx)) {
    failures.errorSeen = true;
    return true;
  }
  if (!failures.nonstop && !AskAfterFailure(ctx, failures)) return false;
  ++outcome.bytesPassedOver;
  return true;
}

// Which worked bytes (by buffer index) already hold their buffer value read at 6 V, set
// up as verify is; nothing when Esc, a quit or a failed port ended the read, which then
// has ended the operation (a stop as the check's stop does).
std::optional<std::vector<bool>> ReadHeldBytes(Context& ctx) {
  std::vector<bool> held;
  held.reserve(WorkedByteCount(ctx.state));
  SetUpProgrammer(ctx, {.socket = SocketUse::Read, .supply = Supply::SixVolts});
  AnnounceStep(ctx, Step::Verify);
  const WalkOutcome outcome = WalkAddresses(ctx, [&](int32_t, BufferPosition position) {
    held.push_back(ReadDeviceByte(ctx) == BufferByte(ctx.state, position));
    return true;
  });
  switch (outcome.end) {
    case WalkEnd::PortFailed:
      FinishAtFailedPort(ctx, outcome.address);
      return std::nullopt;
    case WalkEnd::Stopped:
      ResetProgrammer(ctx);
      FinishOperation(ctx, OutcomeKind::Stopped, "Device checked up to Last Address.",
                      outcome.address, EndBeep::Beep);
      return std::nullopt;
    case WalkEnd::Failed:  // the read passes every byte
    case WalkEnd::Complete:
      break;
  }
  ResetProgrammer(ctx);
  return held;
}

// For programming over a chip: the bytes to leave alone, those that hold their value
// already; nothing when the run has ended there, stopped, at a failed port, or because
// every byte holds its value (then as programmed, with no pulse given).
std::optional<std::vector<bool>> BytesToSkip(Context& ctx) {
  std::optional<std::vector<bool>> held = ReadHeldBytes(ctx);
  if (!held) return std::nullopt;
  if (std::find(held->begin(), held->end(), false) != held->end()) return held;
  NotePortPulses(ctx, SummarizePulses(ctx.state.pulseHistogram));
  FinishOperation(ctx, OutcomeKind::Done, kProgrammedOkMessage, ctx.state.endAddress,
                  EndBeep::Beep);
  return std::nullopt;
}

}  // namespace

bool ProgramByte(Context& ctx, uint8_t data) {
  uint8_t readBack = 0;
  return ProgramByteReadingBack(ctx, data, readBack);
}

bool ProgramDevice(Context& ctx, ProgramMode mode, HeldBytes held) {
  if (mode == ProgramMode::AskFirst && Ask(ctx, Question::ProgramDevice) != Answer::Yes) {
    ctx.state.lastOutcome = OutcomeOf(OutcomeKind::Declined, ctx.state.lastAddress);
    return false;
  }
  if (!RequireDevice(ctx)) return false;
  if (!RequirePort(ctx) || !RequireBufferRange(ctx) || !RequireFastPort(ctx)) return false;
  ctx.state.lastAddress = 0;
  ShowStatusPanel(ctx);
  StartPulseRun(ctx.state.pulseHistogram);
  std::vector<bool> holds;
  if (held == HeldBytes::SkipHeld) {
    std::optional<std::vector<bool>> toSkip = BytesToSkip(ctx);
    if (!toSkip) return ctx.state.lastOutcome.what == OutcomeKind::Done;
    holds = std::move(*toSkip);
    ctx.state.lastAddress = 0;
    ShowStatusPanel(ctx);
  }
  SetUpProgrammer(ctx, {.socket = SocketUse::Program,
                        .supply = ctx.state.CurrentDevice.vccVolts == 6 ? Supply::SixVolts
                                                                        : Supply::FiveVolts});
  FailureState failures;
  AnnounceStep(ctx, Step::Program);
  WalkOutcome outcome = WalkAddresses(ctx, [&](int32_t address, BufferPosition position) {
    const auto index = static_cast<size_t>(address - ctx.state.startAddress);
    if (index < holds.size() && holds[index]) return true;
    return ProgramAt(ctx, failures, address, BufferByte(ctx.state, position));
  });
  EndRun(ctx);
  switch (outcome.end) {
    case WalkEnd::Failed:
      FinishOperation(ctx, OutcomeKind::ByteFailedStopped, "Device FAILED to program correctly.",
                      outcome.address, EndBeep::Quiet);
      return false;
    case WalkEnd::Stopped:
      FinishOperation(ctx, OutcomeKind::Stopped,
                      failures.errorSeen
                          ? "Programming STOPPED at Last Address. An ERROR also occured."
                          : "Device programmed correctly up to Last Address.",
                      outcome.address, EndBeep::Quiet);
      return false;
    case WalkEnd::PortFailed:
      FinishAtFailedPort(ctx, outcome.address);
      return false;
    case WalkEnd::Complete:
      break;
  }
  // A run that passed over failed bytes still returns true, so that the auto program
  // goes on to its compare, but it does not claim that the device programmed OK.
  return FinishOperation(
      ctx, failures.errorSeen ? OutcomeKind::BytesPassedOver : OutcomeKind::Done,
      failures.errorSeen ? "Device programmed, but some bytes FAILED."
                         : kProgrammedOkMessage,
      ctx.state.endAddress, EndBeep::Beep);
}
