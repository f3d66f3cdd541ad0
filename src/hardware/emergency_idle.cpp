// The emergency idle sequence: planned into a fixed array, then written.
#include "hardware/emergency_idle.h"

#include "hardware/programmer_port.h"

namespace {

// Builds the plan one latch write at a time, keeping the control register as written.
class PlanBuilder {
 public:
  // Starts from the register's present value, so that bits the plan does not change are written
  // back as they were.
  explicit PlanBuilder(uint8_t control) : control_(control) {}

  // The pulse has the shape PulseLatchClock gives it, without reading the register back. For a
  // clock bit of 0x01 and a control value of 0x04, startsSet writes 0x05, 0x04, 0x05; otherwise
  // 0x04, 0x05, 0x04.
  void Latch(uint8_t clockBit, bool startsSet, uint8_t value) {
    Add(kDataRegister, value);
    const uint8_t first = startsSet ? (control_ | clockBit) : (control_ & ~clockBit);
    const uint8_t second = startsSet ? (control_ & ~clockBit) : (control_ | clockBit);
    Control(first);
    Control(second);
    Control(first);
  }
  // As ParkPort: each latch re-takes its idle byte on a rising clock line, and the
  // control register ends at the level the next claim writes (the lines start low here).
  void Park(uint8_t socket, uint8_t signal) {
    // One control write per latch is enough for an edge only because the Latch calls before it
    // left the socket and signal clock bits set and the data clock bit clear.
    Add(kDataRegister, socket);
    Control(static_cast<uint8_t>(control_ & ~ControlBit::SocketClock));
    Add(kDataRegister, signal);
    Control(static_cast<uint8_t>(control_ & ~ControlBit::SignalClock));
    Add(kDataRegister, 0);
    Control(static_cast<uint8_t>(control_ | ControlBit::DataClock));
  }
  void Control(uint8_t value) {
    control_ = value;
    Add(kControlRegister, value);
  }
  uint8_t control() const { return control_; }
  EmergencyIdlePlan plan;

 private:
  void Add(uint16_t offset, uint8_t value) {
    // The longest plan has 12 latch writes of 4 entries, 1 control write and 6 parking writes, 55
    // in all, which fits the 64; an entry past the end would be dropped.
    if (plan.count < EmergencyIdlePlan::kMaxWrites) plan.writes[plan.count++] = {offset, value};
  }
  uint8_t control_;
};

void SignalLatch(PlanBuilder& b, uint8_t value) { b.Latch(ControlBit::SignalClock, true, value); }
void SocketLatch(PlanBuilder& b, uint8_t value) { b.Latch(ControlBit::SocketClock, true, value); }

}  // namespace

EmergencyIdlePlan PlanEmergencyIdle(uint8_t signalShadow, uint8_t socketShadow, uint8_t control) {
  PlanBuilder b(control);
  uint8_t signal = signalShadow;
  uint8_t socket = socketShadow;
  auto change = [&](uint8_t set, uint8_t clear) {
    signal = static_cast<uint8_t>((signal | set) & ~clear);
    SignalLatch(b, signal);
  };
  // Written even if the shadow already has the bit: SetSignalBit changes the shadow before the
  // latch, so a crash between the two leaves the shadow ahead of the hardware.
  change(SignalBit::ProgramLine, 0);
  // ReadDeviceByte and ClockAddress end with these two lines low, so they need a write only when
  // one was cut short.
  if (signal & SignalBit::NibbleSelect) change(0, SignalBit::NibbleSelect);
  if (signal & SignalBit::CounterClock) change(0, SignalBit::CounterClock);
  change(SignalBit::VccSelect, 0);
  change(0, SignalBit::VppEnable);
  change(SignalBit::CounterReset, 0);
  change(0, SignalBit::CounterReset);
  change(0, SignalBit::SpareSignal);
  socket = static_cast<uint8_t>(socket & ~SocketBit::WriteMode);
  SocketLatch(b, socket);
  change(SignalBit::ProgramLine, 0);
  socket = static_cast<uint8_t>(socket & ~0x01);
  SocketLatch(b, socket);
  b.Control(static_cast<uint8_t>(b.control() | ControlBit::ProgrammerOff));
  b.Latch(ControlBit::DataClock, false, 0);
  b.Park(socket, signal);
  return b.plan;
}

void WriteEmergencyIdle(PortIo& port, uint16_t base, uint8_t signalShadow, uint8_t socketShadow) {
  port.EmergencyFlush();
  // The control register is read once, before the first write; from then on the plan relies on its
  // own copy.
  const EmergencyIdlePlan plan =
      PlanEmergencyIdle(signalShadow, socketShadow, port.EmergencyControl(base));
  for (int i = 0; i < plan.count; ++i) {
    port.EmergencyWrite(base, plan.writes[i].offset, plan.writes[i].value);
  }
  port.EmergencyIdleWritten();
}

namespace {

// The emergency action takes no arguments, so its port and state are kept here. They are borrowed,
// and the context must outlive the arming.
PortIo* armedPort = nullptr;
const ProgramState* armedState = nullptr;

void IdleArmedProgrammer() {
  if (armedPort == nullptr || armedState == nullptr) return;
  WriteEmergencyIdle(*armedPort, armedState->portBase, armedState->signalShadow,
                     armedState->socketShadow);
}

}  // namespace

void ArmEmergencyIdle(Context& ctx) {
  armedPort = &ctx.port;
  armedState = &ctx.state;
  // Installed last, so the action finds both pointers set; disarming removes it before clearing
  // them.
  ctx.signals.SetEmergencyAction(IdleArmedProgrammer);
}

void DisarmEmergencyIdle(Context& ctx) {
  ctx.signals.SetEmergencyAction(nullptr);
  armedPort = nullptr;
  armedState = nullptr;
}
