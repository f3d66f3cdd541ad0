// A port as the program holds it: the register port it works through, the emergency
// path the crash handler uses and the observer of the notices, all three of one
// backend or of the outermost wrapper of a chain over one. A wrapper derives from
// ForwardingPort (core/forwarding_port.h), so that whatever it does not record still
// reaches the port it wraps.
#pragma once

#include "core/emergency_port.h"
#include "core/port_observer.h"
#include "core/register_port.h"

class PortIo : public RegisterPort, public EmergencyPort, public PortObserver {};

// A port that has no use for the notices (a real port, whose time is the machine's
// own, or a fake that only answers accesses): each one is taken and dropped here, by
// name, so that deriving from this says so once.
class PortWithoutNotices : public PortIo {
 public:
  void NoteBusyLoop(int32_t) override {}
  void NoteLoopCalibration(double) override {}
  void NoteWaitNs(int64_t) override {}
  void NoteOperation(OperationPoint) override {}
  void NoteDeviceType(int32_t, std::string_view) override {}
  void NotePulses(const PulseFigures&) override {}
  void EmergencyIdleWritten() override {}
  void FlushRecords() override {}
};
