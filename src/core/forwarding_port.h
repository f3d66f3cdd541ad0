// ForwardingPort: the base of every port wrapper (the traces, the recording port, the
// test ports that bend one access). It passes each access, emergency call and notice
// to the port it wraps, unchanged; a wrapper overrides only what it records or
// changes and calls the base for the rest of the way.
#pragma once

#include <memory>

#include "core/port_io.h"

class ForwardingPort : public PortIo {
 public:
  // Wraps inner and owns it.
  explicit ForwardingPort(std::unique_ptr<PortIo> inner)
      : owned_(std::move(inner)), inner_(*owned_) {}
  // Wraps inner, which outlives the wrapper.
  explicit ForwardingPort(PortIo& inner) : inner_(inner) {}

  PortResult WriteData(uint16_t base, uint8_t value) override {
    return inner_.WriteData(base, value);
  }
  PortRead ReadStatus(uint16_t base) override { return inner_.ReadStatus(base); }
  PortRead ReadControl(uint16_t base) override { return inner_.ReadControl(base); }
  PortResult WriteControl(uint16_t base, uint8_t value) override {
    return inner_.WriteControl(base, value);
  }
  void WaitMs(int ms) override { inner_.WaitMs(ms); }
  bool Available(uint16_t base, std::string& reason) override {
    return inner_.Available(base, reason);
  }

  void EmergencyFlush() override { inner_.EmergencyFlush(); }
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override {
    inner_.EmergencyWrite(base, offset, value);
  }
  uint8_t EmergencyControl(uint16_t base) override { return inner_.EmergencyControl(base); }

  void NoteBusyLoop(int32_t iterations) override { inner_.NoteBusyLoop(iterations); }
  void NoteLoopCalibration(double nsPerIteration) override {
    inner_.NoteLoopCalibration(nsPerIteration);
  }
  void NoteWaitNs(int64_t ns) override { inner_.NoteWaitNs(ns); }
  void NoteOperation(OperationPoint point) override { inner_.NoteOperation(point); }
  void NoteDeviceType(int32_t bytes, std::string_view part) override {
    inner_.NoteDeviceType(bytes, part);
  }
  void NotePulses(const PulseFigures& figures) override { inner_.NotePulses(figures); }
  void EmergencyIdleWritten() override { inner_.EmergencyIdleWritten(); }
  void FlushRecords() override { inner_.FlushRecords(); }

  // The port wrapped.
  PortIo& Inner() { return inner_; }

 private:
  std::unique_ptr<PortIo> owned_;
  PortIo& inner_;
};
