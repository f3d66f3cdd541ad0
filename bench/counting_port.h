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
  void WriteData(uint16_t, uint8_t) override { ++accesses; }
  uint8_t ReadStatus(uint16_t) override {
    ++accesses;
    return 0x78;
  }
  uint8_t ReadControl(uint16_t) override {
    ++accesses;
    return control;
  }
  void WriteControl(uint16_t, uint8_t value) override {
    ++accesses;
    control = value;
  }
  void WaitMs(int) override {}
  bool Available(uint16_t, std::string&) override { return true; }

  int64_t accesses = 0;
  uint8_t control = 0x0C;
};
