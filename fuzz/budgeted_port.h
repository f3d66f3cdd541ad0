// BudgetedPort: a PortIo that passes every access through to another one and counts
// them; once a fixed number has gone through it tells its owner, once. A fuzzer uses
// it to end a run whose device operations have taken their share, so no input can
// keep the whole program busy for long.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/port_io.h"

class BudgetedPort : public PortIo {
 public:
  // spent runs once, at the access that uses up the budget.
  BudgetedPort(PortIo& inner, int64_t budget, std::function<void()> spent)
      : inner_(inner), budget_(budget), spent_(std::move(spent)) {}

  void WriteData(uint16_t base, uint8_t value) override;
  uint8_t ReadStatus(uint16_t base) override;
  uint8_t ReadControl(uint16_t base) override;
  void WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  // The notes pass through uncounted: the simulator times the waits by them.
  void NoteBusyLoop(int32_t iterations) override { inner_.NoteBusyLoop(iterations); }
  void NoteLoopCalibration(double nsPerIteration) override {
    inner_.NoteLoopCalibration(nsPerIteration);
  }
  void NoteWaitNs(int64_t ns) override { inner_.NoteWaitNs(ns); }
  void NoteOperation(OperationPoint point) override { inner_.NoteOperation(point); }
  void FlushRecords() override { inner_.FlushRecords(); }
  bool Available(uint16_t base, std::string& reason) override;

  // Register accesses and waits so far.
  int64_t Accesses() const { return accesses_; }

 private:
  void Count();

  PortIo& inner_;
  int64_t budget_;
  std::function<void()> spent_;
  int64_t accesses_ = 0;
};
