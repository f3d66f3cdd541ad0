// The recording port: records every access, alone or around the port it wraps.
#include "testing/recording_port.h"

#include <cstdio>

// The port a recording port stands for when it wraps none: status reads from the
// script, the control register as the recording port last wrote it, no waits.
class RecordingPort::Alone : public PortIo {
 public:
  explicit Alone(RecordingPort& owner) : owner_(owner) {}
  PortResult WriteData(uint16_t, uint8_t) override { return {}; }
  PortRead ReadStatus(uint16_t) override {
    // Each read uses up one queued value, and defaultStatus answers once the queue is empty. After
    // queueing 0x80 and 0x00, the third read gives the default.
    uint8_t value = owner_.defaultStatus;
    if (!owner_.statusScript_.empty()) {
      value = owner_.statusScript_.front();
      owner_.statusScript_.pop_front();
    }
    return {value, 0};
  }
  // Reads back initialControl until the first control write, since the owner sets control_ before
  // it forwards.
  PortRead ReadControl(uint16_t) override { return {owner_.control_, 0}; }
  PortResult WriteControl(uint16_t, uint8_t) override { return {}; }
  void WaitMs(int) override {}
  bool Available(uint16_t, std::string&) override { return true; }
  // No real port: nothing to write in an emergency, and the notices are only counted.
  void EmergencyFlush() override {}
  void EmergencyWrite(uint16_t, uint16_t, uint8_t) override {}
  uint8_t EmergencyControl(uint16_t) override { return owner_.control_; }
  void NoteBusyLoop(int32_t) override {}
  void NoteLoopCalibration(double) override {}
  void NoteWaitNs(int64_t) override {}
  void NoteOperation(OperationPoint) override {}
  void NoteDeviceType(int32_t, std::string_view) override {}
  void NotePulses(const PulseFigures&) override {}
  void EmergencyIdleWritten() override {}
  void FlushRecords() override {}

 private:
  RecordingPort& owner_;
};

// The base is built before control_ and the other members exist, so the constructor of Alone may
// only store the reference and must read nothing through it.
RecordingPort::RecordingPort(uint8_t initialControl)
    : ForwardingPort(std::make_unique<Alone>(*this)), control_(initialControl) {}

void RecordingPort::Record(PortEvent::Kind kind, uint16_t address, int32_t value) {
  // Register accesses are counted even while recording is off; waits and busy loops are not
  // register accesses.
  if (kind != PortEvent::Kind::WaitMs && kind != PortEvent::Kind::BusyLoop) ++registerAccesses_;
  if (recording) events_.push_back({kind, address, value});
}

void RecordingPort::Clear() {
  // control_, the queued status values and flushes are kept, so a test can clear the events midway
  // without changing what the port answers.
  events_.clear();
  registerAccesses_ = 0;
}

PortResult RecordingPort::WriteData(uint16_t base, uint8_t value) {
  Count(PortCall::WriteData);
  // Recorded before it is forwarded, so a write that fails below is in the record too.
  Record(PortEvent::Kind::WriteData, base, value);
  return ForwardingPort::WriteData(base, value);
}

PortRead RecordingPort::ReadStatus(uint16_t base) {
  Count(PortCall::ReadStatus);
  // The read has to come first, because its value goes into the event. A failed read is recorded
  // as well, with whatever value came back beside the error.
  const PortRead read = ForwardingPort::ReadStatus(base);
  // The event holds the register's own address, not the base: with base 0x378, status is 0x379 and
  // control 0x37a.
  Record(PortEvent::Kind::ReadStatus, static_cast<uint16_t>(base + 1), read.value);
  return read;
}

PortRead RecordingPort::ReadControl(uint16_t base) {
  Count(PortCall::ReadControl);
  const PortRead read = ForwardingPort::ReadControl(base);
  Record(PortEvent::Kind::ReadControl, static_cast<uint16_t>(base + 2), read.value);
  return read;
}

PortResult RecordingPort::WriteControl(uint16_t base, uint8_t value) {
  Count(PortCall::WriteControl);
  // Kept whether or not the write below succeeds: this is the last value asked for, not one
  // confirmed by the port.
  control_ = value;
  Record(PortEvent::Kind::WriteControl, static_cast<uint16_t>(base + 2), value);
  return ForwardingPort::WriteControl(base, value);
}

void RecordingPort::WaitMs(int ms) {
  Count(PortCall::WaitMs);
  // A wait touches no register, so its address is 0.
  Record(PortEvent::Kind::WaitMs, 0, ms);
  ForwardingPort::WaitMs(ms);
}

// Missing when told so; else as the wrapped port says.
bool RecordingPort::Available(uint16_t base, std::string& reason) {
  Count(PortCall::Available);
  // This also empties reason when no missing reason is set, so old text from the caller does not
  // reach the wrapped port.
  reason = missingReason;
  if (!missingReason.empty()) return false;
  return ForwardingPort::Available(base, reason);
}

void RecordingPort::EmergencyFlush() {
  Count(PortCall::EmergencyFlush);
  ForwardingPort::EmergencyFlush();
}

void RecordingPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  Count(PortCall::EmergencyWrite);
  // Emergency writes to offsets 0 and 2 are recorded like ordinary data and control writes, and
  // count as register accesses. Any other offset is forwarded without an event.
  if (offset == 0) Record(PortEvent::Kind::WriteData, base, value);
  if (offset == 2) {
    control_ = value;
    Record(PortEvent::Kind::WriteControl, static_cast<uint16_t>(base + 2), value);
  }
  ForwardingPort::EmergencyWrite(base, offset, value);
}

uint8_t RecordingPort::EmergencyControl(uint16_t base) {
  // Only the call is counted; no event is recorded, unlike ReadControl.
  Count(PortCall::EmergencyControl);
  return ForwardingPort::EmergencyControl(base);
}

void RecordingPort::NoteBusyLoop(int32_t iterations) {
  Count(PortCall::NoteBusyLoop);
  Record(PortEvent::Kind::BusyLoop, 0, iterations);
  ForwardingPort::NoteBusyLoop(iterations);
}

void RecordingPort::NoteLoopCalibration(double nsPerIteration) {
  Count(PortCall::NoteLoopCalibration);
  ForwardingPort::NoteLoopCalibration(nsPerIteration);
}

void RecordingPort::NoteWaitNs(int64_t ns) {
  // Nanosecond notes leave no event, so WaitedMs does not include them.
  Count(PortCall::NoteWaitNs);
  ForwardingPort::NoteWaitNs(ns);
}

void RecordingPort::NoteOperation(OperationPoint point) {
  Count(PortCall::NoteOperation);
  ForwardingPort::NoteOperation(point);
}

void RecordingPort::NotePulses(const PulseFigures& figures) {
  Count(PortCall::NotePulses);
  ForwardingPort::NotePulses(figures);
}

void RecordingPort::EmergencyIdleWritten() {
  Count(PortCall::EmergencyIdleWritten);
  ForwardingPort::EmergencyIdleWritten();
}

void RecordingPort::FlushRecords() {
  Count(PortCall::FlushRecords);
  ++flushes;
  ForwardingPort::FlushRecords();
}

void RecordingPort::QueueStatus(std::initializer_list<uint8_t> values) {
  // New values go behind those still waiting. Only Alone takes from this queue, so it has no
  // effect on a wrapped port's status.
  statusScript_.insert(statusScript_.end(), values.begin(), values.end());
}

std::vector<int32_t> RecordingPort::Values(PortEvent::Kind kind) const {
  std::vector<int32_t> values;
  for (const PortEvent& event : events_) {
    if (event.kind == kind) values.push_back(event.value);
  }
  return values;
}

std::vector<int32_t> RecordingPort::Values(PortEvent::Kind kind, uint16_t address) const {
  std::vector<int32_t> values;
  for (const PortEvent& event : events_) {
    // The address is that of the register, so control writes are found under base + 2 and not
    // under base.
    if (event.kind == kind && event.address == address) values.push_back(event.value);
  }
  return values;
}

int64_t RecordingPort::WaitedMs() const {
  int64_t total = 0;
  for (const PortEvent& event : events_) {
    // Only recorded waits add up: those made while recording was off or before the last Clear are
    // missing, and busy loops are left out.
    if (event.kind == PortEvent::Kind::WaitMs) total += event.value;
  }
  return total;
}

std::string RecordingPort::Log() const {
  std::string log;
  // The longest line, "loop " with an 11-character negative number, a newline and the terminator,
  // takes 18 bytes.
  char line[32];
  for (const PortEvent& event : events_) {
    switch (event.kind) {
      case PortEvent::Kind::WriteData:
      case PortEvent::Kind::WriteControl:
        // The mask keeps the value to two hex digits: 5 written to 0x378 gives "w 378 05".
        std::snprintf(line, sizeof line, "w %x %02x\n", event.address, event.value & 0xFF);
        break;
      case PortEvent::Kind::ReadStatus:
      case PortEvent::Kind::ReadControl:
        std::snprintf(line, sizeof line, "r %x %02x\n", event.address, event.value & 0xFF);
        break;
      case PortEvent::Kind::WaitMs:
        std::snprintf(line, sizeof line, "ms %d\n", static_cast<int>(event.value));
        break;
      case PortEvent::Kind::BusyLoop:
        std::snprintf(line, sizeof line, "loop %d\n", static_cast<int>(event.value));
        break;
    }
    log += line;
  }
  return log;
}
