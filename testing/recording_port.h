// RecordingPort: a PortIo for tests and benchmarks that records every access in order.
// Alone it stands for the port: it answers status reads from a script (then a default),
// keeps the control register as last written, waits for nothing and can stand for a
// missing port. Given a port to wrap (the simulator, say), it passes every access on and
// records what that port answered, as the trace wrapper does.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/port_io.h"

struct PortEvent {
  enum class Kind { WriteData, ReadStatus, ReadControl, WriteControl, WaitMs, BusyLoop };
  Kind kind;
  uint16_t address;  // absolute register address; 0 for waits and loops
  int32_t value;     // byte written or returned, milliseconds, or iterations
  bool operator==(const PortEvent&) const = default;
};

class RecordingPort : public PortIo {
 public:
  explicit RecordingPort(uint8_t initialControl = 0x0C) : control_(initialControl) {}
  explicit RecordingPort(std::unique_ptr<PortIo> inner) : inner_(std::move(inner)) {}

  void WriteData(uint16_t base, uint8_t value) override;
  uint8_t ReadStatus(uint16_t base) override;
  uint8_t ReadControl(uint16_t base) override;
  void WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  void NoteBusyLoop(int32_t iterations) override;
  void NoteLoopCalibration(double nsPerIteration) override;
  void NoteWaitNs(int64_t ns) override;
  void NoteOperation(OperationPoint point) override;
  bool Available(uint16_t base, std::string& reason) override;
  void FlushRecords() override;
  void EmergencyFlush() override;
  // Recorded as the ordinary register writes are.
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  void EmergencyIdleWritten() override {
    if (inner_) inner_->EmergencyIdleWritten();
  }
  uint8_t EmergencyControl(uint16_t base) override;

  // How often FlushRecords was called.
  int flushes = 0;
  // Off: no event is kept (for long runs whose trace does not matter); the register
  // accesses are still counted.
  bool recording = true;
  // Status values returned by the next reads, in order; then defaultStatus. Alone only:
  // a wrapped port answers for itself.
  void QueueStatus(std::initializer_list<uint8_t> values);
  uint8_t defaultStatus = 0x78;
  // Makes Available false with this reason (an empty reason makes it true again).
  std::string missingReason;

  // The control register's value now (as last written, or as it started).
  uint8_t Control() const { return control_; }
  void SetControl(uint8_t value) { control_ = value; }

  const std::vector<PortEvent>& Events() const { return events_; }
  // Forgets the events and the count of register accesses.
  void Clear();
  // Values of the events of one kind, in order.
  std::vector<int32_t> Values(PortEvent::Kind kind) const;
  // Values of the events of one kind at one absolute address.
  std::vector<int32_t> Values(PortEvent::Kind kind, uint16_t address) const;
  // Number of register accesses (reads and writes, not waits or loops).
  size_t RegisterAccesses() const { return registerAccesses_; }
  // Total milliseconds waited.
  int64_t WaitedMs() const;
  // Every event in the trace line format ("w 378 81", "ms 50", ...), one per line.
  std::string Log() const;

 private:
  void Record(PortEvent::Kind kind, uint16_t address, int32_t value);

  std::unique_ptr<PortIo> inner_;
  std::vector<PortEvent> events_;
  size_t registerAccesses_ = 0;
  std::deque<uint8_t> statusScript_;
  uint8_t control_ = 0x0C;
};
