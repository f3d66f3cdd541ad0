// The parallel ports this machine has, as the base addresses its system lists them at.
// The main menu's H key cycles through them after the three classic bases, and the port
// test reads the data register back through it; tests give their own.
#pragma once

#include <cstdint>
#include <vector>

class MachinePorts {
 public:
  virtual ~MachinePorts() = default;
  // The bases of the machine's ports, in any order; base 0 (a port with no I/O address)
  // may be among them.
  virtual std::vector<uint16_t> PortBases() = 0;
  // The data register of the port in use as the port reads it back (velkor-batch
  // porttest): false where it cannot be read back (the simulated programmer).
  virtual bool ReadBackData(uint8_t& value) = 0;
};
