// RecordingPort: a port for tests and benchmarks that records every access in order,
// and counts every call of the port's three interfaces. Alone it stands for the port:
// it answers status reads from a script (then a default), keeps the control register
// as last written, waits for nothing and can stand for a missing port. Given a port to
// wrap (the simulator, say), it passes every call on and records what that port
// answered, as the trace wrapper does.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/forwarding_port.h"

struct PortEvent {
  enum class Kind { WriteData, ReadStatus, ReadControl, WriteControl, WaitMs, BusyLoop };
  Kind kind;
  uint16_t address;  // absolute register address; 0 for waits and loops
  int32_t value;     // byte written or returned, milliseconds, or iterations
  bool operator==(const PortEvent&) const = default;
};

// Every call a port takes, for counting.
enum class PortCall {
  WriteData, ReadStatus, ReadControl, WriteControl, WaitMs, Available,
  EmergencyFlush, EmergencyWrite, EmergencyControl,
  NoteBusyLoop, NoteLoopCalibration, NoteWaitNs, NoteOperation, NotePulses, NoteDeviceType,
  EmergencyIdleWritten, FlushRecords,
};
constexpr int kPortCallCount = static_cast<int>(PortCall::FlushRecords) + 1;

class RecordingPort : public ForwardingPort {
 public:
  explicit RecordingPort(uint8_t initialControl = 0x0C);
  explicit RecordingPort(std::unique_ptr<PortIo> inner) : ForwardingPort(std::move(inner)) {}

  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  bool Available(uint16_t base, std::string& reason) override;
  void EmergencyFlush() override;
  // Recorded as the ordinary register writes are.
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  uint8_t EmergencyControl(uint16_t base) override;
  void NoteBusyLoop(int32_t iterations) override;
  void NoteLoopCalibration(double nsPerIteration) override;
  void NoteWaitNs(int64_t ns) override;
  void NoteOperation(OperationPoint point) override;
  void NotePulses(const PulseFigures& figures) override;
  void NoteDeviceType(int32_t bytes, std::string_view part) override;
  void EmergencyIdleWritten() override;
  void FlushRecords() override;

  // How often the port has been called with this member.
  int64_t Calls(PortCall call) const { return calls_[static_cast<size_t>(call)]; }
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
  class Alone;
  void Record(PortEvent::Kind kind, uint16_t address, int32_t value);
  void Count(PortCall call) { ++calls_[static_cast<size_t>(call)]; }

  std::vector<PortEvent> events_;
  std::array<int64_t, kPortCallCount> calls_{};
  size_t registerAccesses_ = 0;
  std::deque<uint8_t> statusScript_;
  uint8_t control_ = 0x0C;
};
