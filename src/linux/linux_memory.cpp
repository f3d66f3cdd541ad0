// The memory figure from /proc and the resource limits.
#include "linux/linux_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened yields an empty string, in which ProcKilobytesField finds no key
// and returns -1.
std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The soft limit of a resource in bytes, -1 when unlimited.
int64_t SoftLimit(int resource) {
  rlimit limit{};
  // A failed query counts as no limit, so AvailableFromFacts leaves that resource out of the
  // minimum.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace

int64_t AvailableFromFacts(const MemoryFacts& facts) {
  int64_t available = std::numeric_limits<int64_t>::max();
  if (facts.memAvailable >= 0) available = std::min(available, facts.memAvailable);
  if (facts.addressLimit >= 0) {
    // Usage above the limit makes this difference negative; the final max turns it into 0.
    available = std::min(available, facts.addressLimit - facts.addressUsed);
  }
  if (facts.dataLimit >= 0) available = std::min(available, facts.dataLimit - facts.dataUsed);
  return std::max<int64_t>(available, 0);
}

int64_t ProcKilobytesField(std::string_view text, std::string_view key) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The size test comes first so that indexing the character after the key stays inside the
    // line; requiring a colon there rejects longer names that merely begin with the key.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != ':') {
      continue;
    }
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    int64_t kilobytes = 0;
    // from_chars skips no leading blanks, hence the loop before it, and stops at the first
    // non-digit, so "123 kB" gives 123 and the function returns 125952.
    auto result = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
    if (result.ec != std::errc()) return -1;
    return kilobytes * 1024;
  }
  return -1;
}

int64_t LinuxMemory::AvailableBytes() {
  const std::string meminfo = ReadWholeFile("/proc/meminfo");
  const std::string status = ReadWholeFile("/proc/self/status");
  MemoryFacts facts;
  facts.memAvailable = ProcKilobytesField(meminfo, "MemAvailable");
  if (facts.memAvailable < 0) {
    // If sysconf fails for the page count, -1 times a 4096-byte page is -4096, which
    // AvailableFromFacts ignores like any negative figure.
    facts.memAvailable = static_cast<int64_t>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  }
  facts.addressLimit = SoftLimit(RLIMIT_AS);
  // A missing field becomes 0, since subtracting -1 would raise the allowance above the limit.
  facts.addressUsed = std::max<int64_t>(ProcKilobytesField(status, "VmSize"), 0);
  facts.dataLimit = SoftLimit(RLIMIT_DATA);
  facts.dataUsed = std::max<int64_t>(ProcKilobytesField(status, "VmData"), 0);
  return AvailableFromFacts(facts);
}
