// A port for the benchmarks: it waits for nothing, counts every register access and
// reads the device as 0xFF (status 0x78 for both halves), so a blank buffer programs
// and compares without a failure. It is not the recording port because it must cost
// next to nothing: over the recording port the per-address figures more than double.
#pragma once

#include <cstdint>
#include <string>

#include "core/port_io.h"

class CountingPort : public PortIo {
 public:
  PortResult WriteData(uint16_t, uint8_t) override {
    ++accesses;
    return {};
  }
  PortRead ReadStatus(uint16_t) override {
    ++accesses;
    return {0x78, 0};
  }
  PortRead ReadControl(uint16_t) override {
    ++accesses;
    return {control, 0};
  }
  PortResult WriteControl(uint16_t, uint8_t value) override {
    ++accesses;
    control = value;
    return {};
  }
  void WaitMs(int) override {}
  bool Available(uint16_t, std::string&) override { return true; }
  // No real port behind it: no emergency path, and the notices cost nothing.
  void EmergencyFlush() override {}
  void EmergencyWrite(uint16_t, uint16_t, uint8_t) override {}
  uint8_t EmergencyControl(uint16_t) override { return control; }
  void NoteBusyLoop(int32_t) override {}
  void NoteLoopCalibration(double) override {}
  void NoteWaitNs(int64_t) override {}
  void NoteOperation(OperationPoint) override {}
  void NoteDeviceType(int32_t, std::string_view) override {}
  void NotePulses(const PulseFigures&) override {}
  void EmergencyIdleWritten() override {}
  void FlushRecords() override {}

  int64_t accesses = 0;
  uint8_t control = 0x0C;
};
