// The register port: byte access to the three registers of a standard PC parallel port
// at a base address, in PC register values, the millisecond wait the hardware layer
// asks for, and whether a port answers at a base. The base comes with every access,
// so a change of port takes effect at the next one. Every access says how it ended:
// the programmer gives no errors, but the system's way to the port can fail (the
// device went away, the driver refused), and such a failure must never pass as data.
#pragma once

#include <cstdint>
#include <string>

// How one register write ended: error 0 when it was made, else the system's error
// number (EINTR: a signal came before it was made).
struct PortResult {
  int error = 0;
  constexpr bool Ok() const { return error == 0; }
};

// How one register read ended: the byte, which counts only when error is 0.
struct PortRead {
  uint8_t value = 0;
  int error = 0;
  constexpr bool Ok() const { return error == 0; }
};

class RegisterPort {
 public:
  virtual ~RegisterPort() = default;
  virtual PortResult WriteData(uint16_t base, uint8_t value) = 0;
  virtual PortRead ReadStatus(uint16_t base) = 0;
  virtual PortRead ReadControl(uint16_t base) = 0;
  virtual PortResult WriteControl(uint16_t base, uint8_t value) = 0;
  // A millisecond wait that the hardware layer or a device operation asks for.
  virtual void WaitMs(int ms) = 0;
  // Whether a programmer port answers at this base; when not, reason says why in a
  // few words ("no such port", "permission denied (group lp)").
  virtual bool Available(uint16_t base, std::string& reason) = 0;
};
