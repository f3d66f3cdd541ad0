// The programmer port layer: latch writes, line setters, the address counter, the
// read path and the idle state. Every access reads portBase afresh, so a port change
// takes effect at the next access; the shadows are the only record of the latches.
// Every access's result is kept in portHealth: once one has failed, the port is
// neither written, read nor waited on until a device command claims it afresh.
#include "hardware/programmer_port.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// How often an access that a signal interrupted is made before it counts as failed.
constexpr int kInterruptedTries = 8;

// What an access that did not succeed comes to: made again while a signal interrupts
// it (the signal's handler has run; the stop is the walk's to make at its next byte,
// and the byte stays whole), else the port's failure, kept. Out of the way of the
// accesses that succeed, which run once per address many times over.
template <typename Access, typename Result>
[[gnu::cold, gnu::noinline]] Result Unsuccessful(Context& ctx, Access access, Result result) {
  for (int tries = 1; result.error == EINTR; ++tries) {
    ctx.state.portHealth.interrupted = true;
    if (tries == kInterruptedTries) break;
    result = access();
  }
  if (!result.Ok()) ctx.state.portHealth.error = result.error;
  return result;
}

// Makes one access and keeps how it ended.
template <typename Access>
auto Make(Context& ctx, Access access) {
  const auto result = access();
  if (result.Ok()) [[likely]] return result;
  return Unsuccessful(ctx, access, result);
}

// Writes the data register; false when the port has failed, at this access or before.
bool WriteDataRegister(Context& ctx, uint8_t value) {
  if (PortFailed(ctx)) [[unlikely]] return false;
  return Make(ctx, [&] { return ctx.port.WriteData(ctx.state.portBase, value); }).Ok();
}

// The control register; nothing once the port has failed.
std::optional<uint8_t> ReadControlRegister(Context& ctx) {
  if (PortFailed(ctx)) return std::nullopt;
  const PortRead read = Make(ctx, [&] { return ctx.port.ReadControl(ctx.state.portBase); });
  if (!read.Ok()) return std::nullopt;
  return read.value;
}

// The status register; 0 once the port has failed (the caller looks at PortFailed).
uint8_t ReadStatusRegister(Context& ctx) {
  if (PortFailed(ctx)) [[unlikely]] return 0;
  const PortRead read = Make(ctx, [&] { return ctx.port.ReadStatus(ctx.state.portBase); });
  return read.Ok() ? read.value : 0;
}

// A settle wait of the hardware; a failed port has nothing to settle.
void WaitPortMs(Context& ctx, int ms) {
  if (!PortFailed(ctx)) ctx.port.WaitMs(ms);
}

uint8_t WithBit(uint8_t value, uint8_t mask, bool on) {
  return static_cast<uint8_t>(on ? (value | mask) : (value & ~mask));
}

// One step of a clock pulse: read the control register, set or clear one bit, write
// it back with every other bit as read. False when the port failed; the caller has
// made sure that it had not before.
bool StepControlBit(Context& ctx, uint8_t mask, bool on) {
  const PortRead read = Make(ctx, [&] { return ctx.port.ReadControl(ctx.state.portBase); });
  if (!read.Ok()) [[unlikely]] return false;
  const uint8_t value = WithBit(read.value, mask, on);
  return Make(ctx, [&] { return ctx.port.WriteControl(ctx.state.portBase, value); }).Ok();
}

// One step, unless the port has failed.
void SetControlBit(Context& ctx, uint8_t mask, bool on) {
  if (!PortFailed(ctx)) StepControlBit(ctx, mask, on);
}

// The three steps of a latch's clock pulse, none after one that failed. The checks
// ride on the results the accesses return, so a pulse costs no more than its accesses.
void ClockLatch(Context& ctx, Latch latch) {
  switch (latch) {
    case Latch::Socket:
    case Latch::Signal: {
      const uint8_t mask =
          latch == Latch::Socket ? ControlBit::SocketClock : ControlBit::SignalClock;
      StepControlBit(ctx, mask, true) && StepControlBit(ctx, mask, false) &&
          StepControlBit(ctx, mask, true);
      return;
    }
    case Latch::Data:
      StepControlBit(ctx, ControlBit::DataClock, false) &&
          StepControlBit(ctx, ControlBit::DataClock, true) &&
          StepControlBit(ctx, ControlBit::DataClock, false);
      return;
  }
}

void WriteLatch(Context& ctx, Latch latch, uint8_t value) {
  if (WriteDataRegister(ctx, value)) [[likely]] ClockLatch(ctx, latch);
}

void SetSignalBit(Context& ctx, uint8_t mask, bool on) {
  ctx.state.signalShadow = WithBit(ctx.state.signalShadow, mask, on);
  WriteLatch(ctx, Latch::Signal, ctx.state.signalShadow);
}

void SetSocketBit(Context& ctx, uint8_t mask, bool on) {
  ctx.state.socketShadow = WithBit(ctx.state.socketShadow, mask, on);
  WriteLatch(ctx, Latch::Socket, ctx.state.socketShadow);
}

}  // namespace

void PulseLatchClock(Context& ctx, Latch latch) {
  if (!PortFailed(ctx)) ClockLatch(ctx, latch);
}

void SetProgramLine(Context& ctx, int level) {
  SetSignalBit(ctx, SignalBit::ProgramLine, level != 0);
}

void SetSpareSignal(Context& ctx, int level) {
  SetSignalBit(ctx, SignalBit::SpareSignal, level != 0);
}

void SetVpp(Context& ctx, bool on) { SetSignalBit(ctx, SignalBit::VppEnable, on); }

void SelectVcc6V(Context& ctx, Supply supply) {
  SetSignalBit(ctx, SignalBit::VccSelect, supply == Supply::FiveVolts);
}

void SetWriteMode(Context& ctx, bool on) { SetSocketBit(ctx, SocketBit::WriteMode, on); }

void SetSocketLine(Context& ctx, int line, bool on) {
  switch (line) {
    case 0:
    case 1:
    case 2:
    case 3:
      SetSocketBit(ctx, static_cast<uint8_t>(1u << line), on);
      WaitPortMs(ctx, kLineSettleMs);
      return;
    case 5:
    case 6:
    case 7:
      SetSocketBit(ctx, static_cast<uint8_t>(1u << line), on);
      return;
    default:
      return;
  }
}

void ClockAddress(Context& ctx) {
  SetSignalBit(ctx, SignalBit::CounterClock, false);
  SetSignalBit(ctx, SignalBit::CounterClock, true);
  SetSignalBit(ctx, SignalBit::CounterClock, false);
}

void ResetAddressCounter(Context& ctx) {
  SetSignalBit(ctx, SignalBit::CounterReset, true);
  SetSignalBit(ctx, SignalBit::CounterReset, false);
}

void WriteDataLatch(Context& ctx, uint8_t value) { WriteLatch(ctx, Latch::Data, value); }

void SetProgrammerEnable(Context& ctx, bool on) {
  SetControlBit(ctx, ControlBit::ProgrammerOff, !on);
  WaitPortMs(ctx, kLineSettleMs);
}

uint8_t ReadDeviceByte(Context& ctx) {
  SetSignalBit(ctx, SignalBit::NibbleSelect, true);
  uint8_t result = DataBitsOfStatus(ReadStatusRegister(ctx), Nibble::Upper);
  SetSignalBit(ctx, SignalBit::NibbleSelect, false);
  result |= DataBitsOfStatus(ReadStatusRegister(ctx), Nibble::Lower);
  return result;
}

void ResetProgrammer(Context& ctx) {
  SelectVcc6V(ctx, Supply::FiveVolts);
  SetVpp(ctx, false);
  ResetAddressCounter(ctx);
  SetSpareSignal(ctx, 0);
  SetWriteMode(ctx, false);
  SetProgramLine(ctx, 1);
  SetSocketLine(ctx, 0, false);
  SetProgrammerEnable(ctx, false);
  WriteDataLatch(ctx, 0);
}

namespace {

// One rising edge at the connector of a clock line, from whatever level it has: the
// line first brought low when it stands high.
void RaiseClockLine(Context& ctx, uint8_t mask) {
  const std::optional<uint8_t> control = ReadControlRegister(ctx);
  if (!control) return;
  const bool inverted = (kInvertedControlBits & mask) != 0;
  const bool high = ((*control & mask) != 0) != inverted;
  if (high) SetControlBit(ctx, mask, inverted);
  SetControlBit(ctx, mask, !inverted);
}

}  // namespace

void ParkPort(Context& ctx) {
  if (!CheckPort(ctx).available) return;
  const std::optional<uint8_t> control = ReadControlRegister(ctx);
  if (!control || !(*control & ControlBit::ProgrammerOff)) return;
  const struct {
    uint8_t value;
    uint8_t clock;
  } latches[] = {{ctx.state.socketShadow, ControlBit::SocketClock},
                 {ctx.state.signalShadow, ControlBit::SignalClock},
                 {0, ControlBit::DataClock}};
  for (const auto& latch : latches) {
    if (WriteDataRegister(ctx, latch.value)) RaiseClockLine(ctx, latch.clock);
  }
}

bool WriteDataLines(Context& ctx, uint8_t value) { return WriteDataRegister(ctx, value); }

int64_t MeasureAccessNs(Context& ctx) {
  constexpr int kAccesses = 16;
  const uint64_t start = ctx.clock.NowNs();
  for (int i = 0; i < kAccesses; ++i) {
    if (!WriteDataRegister(ctx, 0)) return 0;
  }
  return static_cast<int64_t>(ctx.clock.NowNs() - start) / kAccesses;
}

PortCheck CheckPort(Context& ctx) {
  PortCheck check;
  if (PortFailed(ctx)) {
    check.reason = std::strerror(ctx.state.portHealth.error);
    return check;
  }
  check.available = ctx.port.Available(ctx.state.portBase, check.reason);
  return check;
}

PortCheck ClaimPort(Context& ctx) {
  ctx.state.portHealth = {};
  return CheckPort(ctx);
}

void IdleProgrammerIfPresent(Context& ctx) {
  if (CheckPort(ctx).available) ResetProgrammer(ctx);
}

void WaitProgrammerMs(Context& ctx, int ms) { WaitPortMs(ctx, ms); }

void NotePortOperation(Context& ctx, OperationPoint point) { ctx.port.NoteOperation(point); }

void FlushPortRecords(Context& ctx) { ctx.port.FlushRecords(); }

void NotePortDeviceType(Context& ctx, int32_t bytes, std::string_view part) {
  ctx.port.NoteDeviceType(bytes, part);
}

void NotePortPulses(Context& ctx, const PulseFigures& figures) { ctx.port.NotePulses(figures); }
