// The programmer port layer: latch writes, line setters, the address counter, the
// read path and the idle state. Every access reads portBase afresh, so a port change
// takes effect at the next access; the shadows are the only record of the latches.
#include "hardware/programmer_port.h"

#include <array>

namespace {

uint8_t WithBit(uint8_t value, uint8_t mask, bool on) {
  return static_cast<uint8_t>(on ? (value | mask) : (value & ~mask));
}

// One step of a clock pulse: read the control register, set or clear one bit, write
// it back with every other bit as read.
void SetControlBit(Context& ctx, uint8_t mask, bool on) {
  uint8_t value = ctx.port.ReadControl(ctx.state.portBase).value;
  ctx.port.WriteControl(ctx.state.portBase, WithBit(value, mask, on));
}

void WriteLatch(Context& ctx, Latch latch, uint8_t value) {
  ctx.port.WriteData(ctx.state.portBase, value);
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

// The four data bits that one status value carries: for status bits 7, 6, 5, 4 (bit 7
// already inverted back) the data bits given, upper half first.
struct NibbleMap {
  std::array<uint8_t, 4> dataBits;  // for status bits 7, 6, 5, 4
};
constexpr NibbleMap kUpperNibble = {{0x40, 0x80, 0x20, 0x10}};
constexpr NibbleMap kLowerNibble = {{0x04, 0x08, 0x02, 0x01}};

uint8_t DecodeStatus(uint8_t status, const NibbleMap& map) {
  uint8_t s = status ^ 0x80;
  uint8_t result = 0;
  for (int i = 0; i < 4; ++i) {
    if (s & (0x80 >> i)) result |= map.dataBits[i];
  }
  return result;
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
      ctx.port.WaitMs(kLineSettleMs);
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
  ctx.port.WaitMs(kLineSettleMs);
}

uint8_t ReadDeviceByte(Context& ctx) {
  SetSignalBit(ctx, SignalBit::NibbleSelect, true);
  uint8_t result = DecodeStatus(ctx.port.ReadStatus(ctx.state.portBase).value, kUpperNibble);
  SetSignalBit(ctx, SignalBit::NibbleSelect, false);
  result |= DecodeStatus(ctx.port.ReadStatus(ctx.state.portBase).value, kLowerNibble);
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

PortCheck CheckPort(Context& ctx) {
  PortCheck check;
  check.available = ctx.port.Available(ctx.state.portBase, check.reason);
  return check;
}

void IdleProgrammerIfPresent(Context& ctx) {
  if (CheckPort(ctx).available) ResetProgrammer(ctx);
}

void WaitProgrammerMs(Context& ctx, int ms) { ctx.port.WaitMs(ms); }

void NotePortOperation(Context& ctx, OperationPoint point) { ctx.port.NoteOperation(point); }

void FlushPortRecords(Context& ctx) { ctx.port.FlushRecords(); }

void NotePortPulses(Context& ctx, const PulseFigures& figures) { ctx.port.NotePulses(figures); }
