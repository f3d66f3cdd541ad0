// The counting pass-through port.
#include "fuzz/budgeted_port.h"

void BudgetedPort::Count() {
  // Equality makes spent_ run once: with budget 3, on the third access; a budget of 0 or less
  // never triggers it.
  if (++accesses_ == budget_ && spent_) spent_();
}

void BudgetedPort::WriteData(uint16_t base, uint8_t value) {
  // Counting comes first, so spent_ runs before the write reaches inner_.
  Count();
  inner_.WriteData(base, value);
}

uint8_t BudgetedPort::ReadStatus(uint16_t base) {
  Count();
  return inner_.ReadStatus(base);
}

uint8_t BudgetedPort::ReadControl(uint16_t base) {
  Count();
  return inner_.ReadControl(base);
}

void BudgetedPort::WriteControl(uint16_t base, uint8_t value) {
  Count();
  inner_.WriteControl(base, value);
}

void BudgetedPort::WaitMs(int ms) {
  // A wait counts as one access, whatever its length.
  Count();
  inner_.WaitMs(ms);
}

bool BudgetedPort::Available(uint16_t base, std::string& reason) {
  return inner_.Available(base, reason);
}
