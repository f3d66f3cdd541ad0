// How much memory the process can still allocate on Linux: the free memory of
// /proc/meminfo within the process's address-space and data limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory.h"

// What limits the memory the process can still allocate; -1 for a figure not known or
// a limit not set.
struct MemoryFacts {
  int64_t memAvailable = -1;   // MemAvailable of /proc/meminfo
  int64_t addressLimit = -1;   // RLIMIT_AS
  int64_t addressUsed = 0;     // VmSize of /proc/self/status
  int64_t dataLimit = -1;      // RLIMIT_DATA
  int64_t dataUsed = 0;        // VmData of /proc/self/status
};

// The smallest of the figures that apply (never below 0); very large when none does.
int64_t AvailableFromFacts(const MemoryFacts& facts);
// The value of a "Key:  123 kB" line of /proc/meminfo or /proc/self/status in bytes,
// or -1 when the key is missing.
int64_t ProcKilobytesField(std::string_view text, std::string_view key);

class LinuxMemory : public Memory {
 public:
  int64_t AvailableBytes() override;
};
