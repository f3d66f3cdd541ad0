// The programmer port layer: latch writes, line setters, the address counter, the
// read path and the idle state. Every access reads portBase afresh, so a port change
// takes effect at the next access; the shadows are the only record of the latches.
// Every access's result is kept in portHealth: once one has failed, the port is
// neither written, read nor waited on until a device command claims it afresh.
#include "hardware/programmer_port.h"

#include <cerrno>
#include <cstring>

namespace {

// How often an access that a signal interrupted is made before it counts as failed.
constexpr int kInterruptedTries = 8;

// Makes one access and keeps how it ended. An interrupted access is made again (the
// signal's handler has run; the stop is the walk's to make at its next byte, and the
// byte stays whole); any other failure is kept as the port's.
template <typename Access>
auto Make(Context& ctx, Access access) {
  auto result = access();
  for (int tries = 1; result.error == EINTR; ++tries) {
    ctx.state.portHealth.interrupted = true;
    if (tries == kInterruptedTries) break;
    result = access();
  }
  if (!result.Ok()) ctx.state.portHealth.error = result.error;
  return result;
}

void WriteDataRegister(Context& ctx, uint8_t value) {
  if (PortFailed(ctx)) return;
  Make(ctx, [&] { return ctx.port.WriteData(ctx.state.portBase, value); });
}

// The status register; 0 once the port has failed (the caller looks at PortFailed).
uint8_t ReadStatusRegister(Context& ctx) {
  if (PortFailed(ctx)) return 0;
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
// it back with every other bit as read.
void SetControlBit(Context& ctx, uint8_t mask, bool on) {
  if (PortFailed(ctx)) return;
  const PortRead read = Make(ctx, [&] { return ctx.port.ReadControl(ctx.state.portBase); });
  if (!read.Ok()) return;
  const uint8_t value = WithBit(read.value, mask, on);
  Make(ctx, [&] { return ctx.port.WriteControl(ctx.state.portBase, value); });
}

void WriteLatch(Context& ctx, Latch latch, uint8_t value) {
  WriteDataRegister(ctx, value);
  PulseLatchClock(ctx, latch);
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
  switch (latch) {
    case Latch::Socket:
    case Latch::Signal: {
      uint8_t mask = latch == Latch::Socket ? ControlBit::SocketClock : ControlBit::SignalClock;
      SetControlBit(ctx, mask, true);
      SetControlBit(ctx, mask, false);
      SetControlBit(ctx, mask, true);
      return;
    }
    case Latch::Data:
      SetControlBit(ctx, ControlBit::DataClock, false);
      SetControlBit(ctx, ControlBit::DataClock, true);
      SetControlBit(ctx, ControlBit::DataClock, false);
      return;
  }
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

// One rising edge at the connector of a clock line, from whatever level it has.
void RaiseClockLine(Context& ctx, uint8_t mask, bool inverted) {
  const bool high = (ctx.port.ReadControl(ctx.state.portBase).value & mask) ? !inverted : inverted;
  if (high) SetControlBit(ctx, mask, inverted);
  SetControlBit(ctx, mask, !inverted);
}

}  // namespace

void ParkPort(Context& ctx) {
  if (!CheckPort(ctx).available) return;
  if (!(ctx.port.ReadControl(ctx.state.portBase).value & ControlBit::ProgrammerOff)) return;
  ctx.port.WriteData(ctx.state.portBase, ctx.state.socketShadow);
  RaiseClockLine(ctx, ControlBit::SocketClock, true);
  ctx.port.WriteData(ctx.state.portBase, ctx.state.signalShadow);
  RaiseClockLine(ctx, ControlBit::SignalClock, true);
  ctx.port.WriteData(ctx.state.portBase, 0);
  RaiseClockLine(ctx, ControlBit::DataClock, false);
}

int64_t MeasureAccessNs(Context& ctx) {
  constexpr int kAccesses = 16;
  const uint64_t start = ctx.clock.NowNs();
  for (int i = 0; i < kAccesses; ++i) ctx.port.WriteData(ctx.state.portBase, 0);
  return static_cast<int64_t>(ctx.clock.NowNs() - start) / kAccesses;
}

bool PortFailed(const Context& ctx) { return ctx.state.portHealth.error != 0; }

bool PortInterrupted(const Context& ctx) { return ctx.state.portHealth.interrupted; }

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
