// How much memory the program could still allocate, as the main menu shows it.
#pragma once

#include <cstdint>

class Memory {
 public:
  virtual ~Memory() = default;
  // Bytes that can still be allocated, all free memory together.
  virtual int64_t AvailableBytes() = 0;
};
