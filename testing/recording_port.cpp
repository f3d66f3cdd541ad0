// The recording test port.
#include "testing/recording_port.h"

#include <cstdio>

void RecordingPort::Record(PortEvent::Kind kind, uint16_t address, int32_t value) {
  events_.push_back({kind, address, value});
}

void RecordingPort::WriteData(uint16_t base, uint8_t value) {
  Record(PortEvent::Kind::WriteData, base, value);
}

uint8_t RecordingPort::ReadStatus(uint16_t base) {
  uint8_t value = defaultStatus;
  if (!statusScript_.empty()) {
    value = statusScript_.front();
    statusScript_.pop_front();
  }
  Record(PortEvent::Kind::ReadStatus, static_cast<uint16_t>(base + 1), value);
  return value;
}

uint8_t RecordingPort::ReadControl(uint16_t base) {
  Record(PortEvent::Kind::ReadControl, static_cast<uint16_t>(base + 2), control_);
  return control_;
}

void RecordingPort::WriteControl(uint16_t base, uint8_t value) {
  control_ = value;
  Record(PortEvent::Kind::WriteControl, static_cast<uint16_t>(base + 2), value);
}

void RecordingPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  if (offset == 0) WriteData(base, value);
  if (offset == 2) WriteControl(base, value);
}

void RecordingPort::WaitMs(int ms) { Record(PortEvent::Kind::WaitMs, 0, ms); }

void RecordingPort::NoteBusyLoop(int32_t iterations) {
  Record(PortEvent::Kind::BusyLoop, 0, iterations);
}

bool RecordingPort::Available(uint16_t, std::string& reason) {
  reason = missingReason;
  return missingReason.empty();
}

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

std::vector<int32_t> RecordingPort::Values(PortEvent::Kind kind, uint16_t address) const {
  std::vector<int32_t> values;
  for (const PortEvent& event : events_) {
    if (event.kind == kind && event.address == address) values.push_back(event.value);
  }
  return values;
}

size_t RecordingPort::RegisterAccesses() const {
  size_t count = 0;
  for (const PortEvent& event : events_) {
    if (event.kind != PortEvent::Kind::WaitMs && event.kind != PortEvent::Kind::BusyLoop) ++count;
  }
  return count;
}

int64_t RecordingPort::WaitedMs() const {
  int64_t total = 0;
  for (const PortEvent& event : events_) {
    if (event.kind == PortEvent::Kind::WaitMs) total += event.value;
  }
  return total;
}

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
