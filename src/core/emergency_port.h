// The emergency path of a port: what the crash handler uses to leave the programmer
// idle at any moment (a crash, std::terminate). Everything here uses system calls
// only: no allocation, no lock, no wait. Nothing is written to a port that was never
// reached.
#pragma once

#include <cstdint>

class EmergencyPort {
 public:
  virtual ~EmergencyPort() = default;
  // Writes out what the port keeps buffered (the trace), before the idle is written.
  virtual void EmergencyFlush() = 0;
  // One register write by offset from base: 0 the data register, 2 the control.
  virtual void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) = 0;
  // The control register as last written, known without an access.
  virtual uint8_t EmergencyControl(uint16_t base) = 0;
};
