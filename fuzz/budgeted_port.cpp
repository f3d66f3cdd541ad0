// The counting pass-through port.
#include "fuzz/budgeted_port.h"

void BudgetedPort::Count() {
  // Equality makes this fire once: with a budget of 3, the third call runs spent_ before being
  // forwarded, and the fourth passes silently. A budget of 0 never fires.
  if (++accesses_ == budget_ && spent_) spent_();
}

PortResult BudgetedPort::WriteData(uint16_t base, uint8_t value) {
  Count();
  return ForwardingPort::WriteData(base, value);
}

PortRead BudgetedPort::ReadStatus(uint16_t base) {
  Count();
  return ForwardingPort::ReadStatus(base);
}

PortRead BudgetedPort::ReadControl(uint16_t base) {
  Count();
  return ForwardingPort::ReadControl(base);
}

PortResult BudgetedPort::WriteControl(uint16_t base, uint8_t value) {
  Count();
  return ForwardingPort::WriteControl(base, value);
}

void BudgetedPort::WaitMs(int ms) {
  // A wait costs one unit, whatever its length.
  Count();
  ForwardingPort::WaitMs(ms);
}
