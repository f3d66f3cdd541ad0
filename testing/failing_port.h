// FailingPort: a port wrapper for tests whose register accesses fail from the Nth on,
// as a port whose device went away does, or only at the Nth, as one that a signal
// interrupted once. A failed access is not passed on (it was not made); the emergency
// calls and the notices always are, so the idle the program attempts reaches the port
// below. While failing from then on, the port is not available ("no such port") until
// it is reconnected.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "core/forwarding_port.h"

class FailingPort : public ForwardingPort {
 public:
  enum class Span { FromThenOn, Once };
  // failAt: the register access (1 for the first) that fails first; error: the
  // system's error number it fails with.
  FailingPort(std::unique_ptr<PortIo> inner, int64_t failAt, int error = EIO,
              Span span = Span::FromThenOn)
      : ForwardingPort(std::move(inner)), failAt_(failAt), error_(error), span_(span) {}

  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  bool Available(uint16_t base, std::string& reason) override;

  // The device is back: no access fails from now on.
  void Reconnect() { reconnected_ = true; }
  // Register accesses asked of it, and how many of them failed.
  int64_t Accesses() const { return accesses_; }
  int64_t Failures() const { return failures_; }

 private:
  // Counts one access; true when it is to fail.
  bool Fails();
  bool Gone() const;

  int64_t failAt_;
  int error_;
  Span span_;
  bool reconnected_ = false;
  int64_t accesses_ = 0;
  int64_t failures_ = 0;
};
