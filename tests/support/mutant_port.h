// Wrong programs made from the right one: a port wrapper between the program and the port it
// drives that changes the register stream the way a faulty copy of the program's own
// routines would (no program socket pattern, no 6 V selection, no settle waits, ...).
// It follows what each latch takes, so it can rewrite a latch value on its clock edge,
// drop or shorten waits by where they fall, or slip in a latch write of its own.
// A mutant with no flagged text breaks no rule of the hardware: it is caught only by
// what it reads (a compare at 6 V reads a weak cell as blank).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "hardware/programmer_port.h"
#include "hardware/socket_config.h"
#include "core/forwarding_port.h"

enum class Mutant {
  NoProgramSocket,       // the program socket pattern is never written
  ReadSocketWhilePulsing,  // the read pattern stands where the program pattern belongs
  No6V,                  // the 6 V supply is never selected
  NoSettleWaits,         // neither settle wait around a pulse
  HalfPulse,             // every pulse of half its width
  WriteModeLeftOn,       // write mode stays on after each pulse, through the read-back
  DataLatchDuringPulse,  // the data latch is written again inside each pulse
  EnableNeverOn,         // the programmer is never enabled
  VppOffAfterEnable,     // the reset switches Vpp off only after disabling the programmer
  CompareAt6V,           // reads of an enabled programmer without Vpp are made at 6 V
};

struct MutantCase {
  Mutant mutant;
  const char* name;
  const char* flagged;  // a piece of the violation the simulator must report, or nullptr
};

constexpr MutantCase kMutants[] = {
    {Mutant::NoProgramSocket, "no program socket pattern", "pulse with socket lines"},
    {Mutant::ReadSocketWhilePulsing, "read pattern while pulsing", "pulse with socket lines"},
    {Mutant::No6V, "never 6 V (no 6 V selection)", "pulse at 5 V"},
    {Mutant::NoSettleWaits, "no settle waits", "before a pulse, shorter than 4.75 us"},
    {Mutant::HalfPulse, "a pulse of half its width", "shorter than 95 us"},
    {Mutant::WriteModeLeftOn, "write mode left on", "device read with write mode on"},
    {Mutant::DataLatchDuringPulse, "data latch written during the pulse",
     "data latch written with the programming voltage and write mode on"},
    {Mutant::EnableNeverOn, "enable never switched on", "with the programmer disabled"},
    {Mutant::VppOffAfterEnable, "Vpp off after the enable",
     "programming voltage on with the programmer disabled"},
    {Mutant::CompareAt6V, "compare at 6 V", nullptr},
};

class MutantPort : public ForwardingPort {
 public:
  // sizeCode: the chip size the program works with (for the socket patterns).
  MutantPort(Mutant mutant, int sizeCode, std::unique_ptr<PortIo> inner)
      : ForwardingPort(std::move(inner)), mutant_(mutant), sizeCode_(sizeCode) {}

  PortResult WriteData(uint16_t base, uint8_t value) override {
    data_ = value;
    return Inner().WriteData(base, value);
  }
  PortResult WriteControl(uint16_t base, uint8_t value) override {
    if (mutant_ == Mutant::EnableNeverOn) value |= ControlBit::ProgrammerOff;
    const uint8_t rising = RisingControlLines(control_, value);
    if (rising & ControlBit::SocketClock) Take(base, socket_, RewriteSocket(data_));
    if (rising & ControlBit::SignalClock) {
      shadowSignal_ = data_;
      Take(base, signal_, RewriteSignal(data_));
    }
    if (rising & ControlBit::DataClock) Take(base, dataLatch_, data_);
    const bool disables = (value & ~control_) & ControlBit::ProgrammerOff;
    // The 6 V of the reads lasts until the reset, which puts 5 V back before it
    // disables the programmer.
    if (mutant_ == Mutant::CompareAt6V && disables) LatchSignal(base, shadowSignal_);
    control_ = value;
    const PortResult result = Inner().WriteControl(base, value);
    if (mutant_ == Mutant::DataLatchDuringPulse) Relatch(base);
    if (mutant_ == Mutant::VppOffAfterEnable && disables) LatchSignal(base, shadowSignal_);
    return result;
  }
  void WaitMs(int ms) override {
    if (mutant_ == Mutant::HalfPulse && InPulse()) {
      Inner().NoteWaitNs(static_cast<int64_t>(ms) * 500'000);
      return;
    }
    Inner().WaitMs(ms);
  }
  void NoteBusyLoop(int32_t iterations) override {
    if (mutant_ == Mutant::NoSettleWaits && Settling()) return;
    if (mutant_ == Mutant::HalfPulse && InPulse()) iterations /= 2;
    Inner().NoteBusyLoop(iterations);
  }
  // A top-up belongs to the wait it completes: dropped with the settle waits, and not
  // given to a halved pulse, which would otherwise be made whole again.
  void NoteWaitNs(int64_t ns) override {
    if (mutant_ == Mutant::NoSettleWaits && Settling()) return;
    if (mutant_ == Mutant::HalfPulse && InPulse()) return;
    Inner().NoteWaitNs(ns);
  }

 private:
  static constexpr uint8_t kLines = static_cast<uint8_t>(~SocketBit::WriteMode);

  bool PulseVoltages() const {
    return (signal_ & SignalBit::VppEnable) && (socket_ & SocketBit::WriteMode);
  }
  bool InPulse() const { return PulseVoltages() && !(signal_ & SignalBit::ProgramLine); }
  bool Settling() const { return PulseVoltages() && (signal_ & SignalBit::ProgramLine); }

  // The latch takes value; when it differs from the data register, the register is
  // changed first so the port below latches the rewritten value.
  void Take(uint16_t base, uint8_t& latch, uint8_t value) {
    if (value != data_) Inner().WriteData(base, value);
    latch = value;
  }

  uint8_t RewriteSocket(uint8_t value) const {
    if (sizeCode_ < kFirstSizeCode || sizeCode_ > kLastSizeCode) return value;
    uint8_t program = kProgramSocketPatterns[sizeCode_ - kFirstSizeCode];
    uint8_t read = kReadSocketPatterns[sizeCode_ - kFirstSizeCode];
    uint8_t mode = value & SocketBit::WriteMode;
    bool programPattern = (value & kLines) == program && program != read;
    switch (mutant_) {
      case Mutant::NoProgramSocket:
        return programPattern ? static_cast<uint8_t>((socket_ & kLines) | mode) : value;
      case Mutant::ReadSocketWhilePulsing:
        return programPattern ? static_cast<uint8_t>(read | mode) : value;
      case Mutant::WriteModeLeftOn:
        return (signal_ & SignalBit::VppEnable) && (socket_ & SocketBit::WriteMode)
                   ? static_cast<uint8_t>(value | SocketBit::WriteMode)
                   : value;
      default: return value;
    }
  }

  bool Enabled() const { return !(control_ & ControlBit::ProgrammerOff); }

  uint8_t RewriteSignal(uint8_t value) const {
    switch (mutant_) {
      case Mutant::No6V: return static_cast<uint8_t>(value | SignalBit::VccSelect);
      case Mutant::VppOffAfterEnable:
        // Vpp once on stays on while the programmer is enabled.
        return Enabled() && (signal_ & SignalBit::VppEnable)
                   ? static_cast<uint8_t>(value | SignalBit::VppEnable)
                   : value;
      case Mutant::CompareAt6V:
        return Enabled() && !(value & SignalBit::VppEnable)
                   ? static_cast<uint8_t>(value & ~SignalBit::VccSelect)
                   : value;
      default: return value;
    }
  }

  // A SignalLatch write of the mutant's own: the value, then the clock pulse.
  void LatchSignal(uint16_t base, uint8_t value) {
    if (value == signal_) return;
    Inner().WriteData(base, value);
    uint8_t c = control_;
    Inner().WriteControl(base, static_cast<uint8_t>(c | ControlBit::SignalClock));
    Inner().WriteControl(base, static_cast<uint8_t>(c & ~ControlBit::SignalClock));
    Inner().WriteControl(base, static_cast<uint8_t>(c | ControlBit::SignalClock));
    control_ = static_cast<uint8_t>(c | ControlBit::SignalClock);
    Inner().WriteData(base, data_);
    signal_ = value;
  }

  // Once per pulse, after the clock pulse that began it is complete: the data latch
  // written again with the value it holds.
  void Relatch(uint16_t base) {
    if (!InPulse()) {
      relatched_ = false;
      return;
    }
    if (relatched_ || !(control_ & ControlBit::SignalClock)) return;
    relatched_ = true;
    Inner().WriteData(base, dataLatch_);
    uint8_t c = control_;
    Inner().WriteControl(base, static_cast<uint8_t>(c & ~ControlBit::DataClock));
    Inner().WriteControl(base, static_cast<uint8_t>(c | ControlBit::DataClock));
    Inner().WriteControl(base, static_cast<uint8_t>(c & ~ControlBit::DataClock));
    Inner().WriteData(base, data_);
  }

  Mutant mutant_;
  int sizeCode_;
  uint8_t data_ = 0;
  uint8_t control_ = 0x0C;
  uint8_t socket_ = 0;
  uint8_t signal_ = 0;
  uint8_t shadowSignal_ = 0;  // what the program meant the SignalLatch to take
  uint8_t dataLatch_ = 0;
  bool relatched_ = false;
};

inline std::unique_ptr<PortIo> MakeMutant(Mutant mutant, int sizeCode,
                                          std::unique_ptr<PortIo> inner) {
  return std::make_unique<MutantPort>(mutant, sizeCode, std::move(inner));
}
