// The recording port: records every access, alone or around the port it wraps.
#include "testing/recording_port.h"

#include <cstdio>

// Register accesses are counted even while recording is off; waits and busy loops are not counted.
void RecordingPort::Record(PortEvent::Kind kind, uint16_t address, int32_t value) {
  if (kind != PortEvent::Kind::WaitMs && kind != PortEvent::Kind::BusyLoop) ++registerAccesses_;
  if (recording) events_.push_back({kind, address, value});
}

// Scripted statuses, the last control value and the flush count survive a Clear.
void RecordingPort::Clear() {
  events_.clear();
  registerAccesses_ = 0;
}

void RecordingPort::WriteData(uint16_t base, uint8_t value) {
  Record(PortEvent::Kind::WriteData, base, value);
  if (inner_) inner_->WriteData(base, value);
}

// A wrapped port's answer, else the next scripted status or the default.
uint8_t RecordingPort::ReadStatus(uint16_t base) {
  uint8_t value = defaultStatus;
  if (inner_) {
    // A wrapped port takes precedence, and queued statuses then stay unused.
    value = inner_->ReadStatus(base);
  } else if (!statusScript_.empty()) {
    // Each scripted value answers one read; once the queue is empty, reads give defaultStatus
    // again.
    value = statusScript_.front();
    statusScript_.pop_front();
  }
  // Events carry the register's own address, not the base: a status read at base 0x378 is recorded
  // under 0x379, and control under 0x37A.
  Record(PortEvent::Kind::ReadStatus, static_cast<uint16_t>(base + 1), value);
  return value;
}

uint8_t RecordingPort::ReadControl(uint16_t base) {
  // Without a wrapped port, the control register reads back the last value written.
  uint8_t value = inner_ ? inner_->ReadControl(base) : control_;
  Record(PortEvent::Kind::ReadControl, static_cast<uint16_t>(base + 2), value);
  return value;
}

void RecordingPort::WriteControl(uint16_t base, uint8_t value) {
  control_ = value;
  Record(PortEvent::Kind::WriteControl, static_cast<uint16_t>(base + 2), value);
  if (inner_) inner_->WriteControl(base, value);
}

void RecordingPort::EmergencyFlush() {
  if (inner_) inner_->EmergencyFlush();
}

// Emergency writes to data (offset 0) and control (offset 2) leave the same events as ordinary
// ones, so Values and Log do not tell them apart. Other offsets are passed on unrecorded.
void RecordingPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  if (offset == 0) Record(PortEvent::Kind::WriteData, base, value);
  if (offset == 2) {
    control_ = value;
    Record(PortEvent::Kind::WriteControl, static_cast<uint16_t>(base + 2), value);
  }
  if (inner_) inner_->EmergencyWrite(base, offset, value);
}

// Unlike ReadControl, this leaves no event and does not raise the access count.
uint8_t RecordingPort::EmergencyControl(uint16_t base) {
  return inner_ ? inner_->EmergencyControl(base) : control_;
}

// Without a wrapped port no time passes; the wait is only recorded, with address 0 because it
// touches no register.
void RecordingPort::WaitMs(int ms) {
  Record(PortEvent::Kind::WaitMs, 0, ms);
  if (inner_) inner_->WaitMs(ms);
}

void RecordingPort::NoteBusyLoop(int32_t iterations) {
  Record(PortEvent::Kind::BusyLoop, 0, iterations);
  if (inner_) inner_->NoteBusyLoop(iterations);
}

// This and the next two calls are only forwarded, so they appear in neither the events nor the
// log.
void RecordingPort::NoteLoopCalibration(double nsPerIteration) {
  if (inner_) inner_->NoteLoopCalibration(nsPerIteration);
}

void RecordingPort::NoteWaitNs(int64_t ns) {
  if (inner_) inner_->NoteWaitNs(ns);
}

void RecordingPort::NoteOperation(OperationPoint point) {
  if (inner_) inner_->NoteOperation(point);
}

// Missing when told so; else as the wrapped port says, or there.
bool RecordingPort::Available(uint16_t base, std::string& reason) {
  // Assigning first also clears old text from the caller's string when nothing is set to be
  // missing.
  reason = missingReason;
  if (!missingReason.empty()) return false;
  return inner_ ? inner_->Available(base, reason) : true;
}

void RecordingPort::FlushRecords() {
  // Flushes are counted apart from the events, which stay in place.
  ++flushes;
  if (inner_) inner_->FlushRecords();
}

// Values join the end of the queue, so several calls play back in the order they were made.
void RecordingPort::QueueStatus(std::initializer_list<uint8_t> values) {
  statusScript_.insert(statusScript_.end(), values.begin(), values.end());
}

std::vector<int32_t> RecordingPort::Values(PortEvent::Kind kind) const {
  std::vector<int32_t> values;
  for (const PortEvent& event : events_) {
    if (event.kind == kind) values.push_back(event.value);
  }
  return values;
}

// The address is the full register address, so control writes at base 0x378 are found under 0x37A.
std::vector<int32_t> RecordingPort::Values(PortEvent::Kind kind, uint16_t address) const {
  std::vector<int32_t> values;
  for (const PortEvent& event : events_) {
    if (event.kind == kind && event.address == address) values.push_back(event.value);
  }
  return values;
}

// Sums the requested milliseconds, not measured time; waits made while recording was off are
// missing from the total, and busy loops are left out.
int64_t RecordingPort::WaitedMs() const {
  int64_t total = 0;
  for (const PortEvent& event : events_) {
    if (event.kind == PortEvent::Kind::WaitMs) total += event.value;
  }
  return total;
}

// One line per event, in order. Data and control writes share the letter w and differ only by
// address: writing 0x0C to control at base 0x378 gives "w 37a 0c".
std::string RecordingPort::Log() const {
  std::string log;
  char line[32];
  for (const PortEvent& event : events_) {
    switch (event.kind) {
      case PortEvent::Kind::WriteData:
      case PortEvent::Kind::WriteControl:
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
