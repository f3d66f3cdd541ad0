// The failing port: counts the register accesses and fails the chosen ones.
#include "testing/failing_port.h"

// Each register access passes through Fails first, which counts it and then decides whether it is
// answered with error_ or handed to ForwardingPort. Available asks Gone instead, which reads the
// same count without adding to it.
bool FailingPort::Gone() const {
  return span_ == Span::FromThenOn && !reconnected_ && accesses_ >= failAt_;
}

bool FailingPort::Fails() {
  ++accesses_;
  // With failAt_ 3, Once fails the third access alone, and FromThenOn the third and those after it
  // until Reconnect.
  const bool fails = !reconnected_ && (span_ == Span::Once ? accesses_ == failAt_
                                                           : accesses_ >= failAt_);
  if (fails) ++failures_;
  return fails;
}

PortResult FailingPort::WriteData(uint16_t base, uint8_t value) {
  if (Fails()) return {error_};
  return ForwardingPort::WriteData(base, value);
}

PortRead FailingPort::ReadStatus(uint16_t base) {
  if (Fails()) return {0, error_};
  return ForwardingPort::ReadStatus(base);
}

PortRead FailingPort::ReadControl(uint16_t base) {
  if (Fails()) return {0, error_};
  return ForwardingPort::ReadControl(base);
}

PortResult FailingPort::WriteControl(uint16_t base, uint8_t value) {
  if (Fails()) return {error_};
  return ForwardingPort::WriteControl(base, value);
}

bool FailingPort::Available(uint16_t base, std::string& reason) {
  if (!Gone()) return ForwardingPort::Available(base, reason);
  reason = "no such port";
  return false;
}
