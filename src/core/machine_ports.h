// The parallel ports this machine has, as the base addresses its system lists them at.
// The main menu's H key cycles through them after the three classic bases; tests give
// the list themselves.
#pragma once

#include <cstdint>
#include <vector>

class MachinePorts {
 public:
  virtual ~MachinePorts() = default;
  // The bases of the machine's ports, in any order; base 0 (a port with no I/O address)
  // may be among them.
  virtual std::vector<uint16_t> PortBases() = 0;
};
