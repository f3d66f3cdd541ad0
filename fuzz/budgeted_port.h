// BudgetedPort: a port wrapper that passes every access through to another one and counts
// them; once a fixed number has gone through it tells its owner, once. A fuzzer uses
// it to end a run whose device operations have taken their share, so no input can
// keep the whole program busy for long.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/forwarding_port.h"

class BudgetedPort : public ForwardingPort {
 public:
  // spent runs once, at the access that uses up the budget.
  BudgetedPort(PortIo& inner, int64_t budget, std::function<void()> spent)
      : ForwardingPort(inner), budget_(budget), spent_(std::move(spent)) {}

  // The register accesses and waits are counted; the notes pass through uncounted:
  // the simulator times the waits by them.
  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;

  // Register accesses and waits so far.
  int64_t Accesses() const { return accesses_; }

 private:
  void Count();

  int64_t budget_;
  std::function<void()> spent_;
  int64_t accesses_ = 0;
};
