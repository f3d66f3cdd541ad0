// The memory figure: kilobyte fields of /proc files, the smallest figure that applies,
// and the process's own limit.
#include "linux/linux_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The result is in bytes, so a row's expected value is the kB figure times 1024, and -1 means that
// the text holds no such figure.
TEST(LinuxMemory, ReadsKilobyteFieldsOfProcFiles) {
  const char* meminfo =
      "MemTotal:       16384000 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:    8000000 kB\n";
  const char* status =
      "Name:\tvelkor\nVmPeak:\t   20000 kB\nVmSize:\t   12345 kB\nVmData:\t 2048 kB\n";
  struct Case {
    const char* text;
    const char* key;
    int64_t bytes;
  };
  // A key has to match the whole field name: "Mem" begins every line of meminfo and still gives
  // -1. Name is there but its value is no number, which also gives -1.
  const Case cases[] = {
      {meminfo, "MemAvailable", 8000000LL * 1024},
      {meminfo, "MemFree", 1000000LL * 1024},
      {meminfo, "Mem", -1},
      {meminfo, "SwapFree", -1},
      {status, "VmSize", 12345LL * 1024},
      {status, "VmData", 2048LL * 1024},
      {status, "Name", -1},
      {"", "VmSize", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcKilobytesField(c.text, c.key), c.bytes) << c.key;
}

TEST(LinuxMemory, TheSmallestFigureThatAppliesWins) {
  constexpr int64_t kNone = -1;
  constexpr int64_t kMB = 1024 * 1024;
  struct Case {
    MemoryFacts facts;
    int64_t available;
  };
  // As the rows show, the first figure counts as it stands, the second less the third, the fourth
  // less the fifth, and kNone drops out. Row four compares 1, 100 - 50 = 50 and 20 - 10 = 10 MB
  // and gives 1. Row five has 40 - 50, which is held at 0. With no figure left the answer is the
  // int64_t maximum.
  const Case cases[] = {
      {{8000 * kMB, kNone, 50 * kMB, kNone, 10 * kMB}, 8000 * kMB},
      {{8000 * kMB, 100 * kMB, 50 * kMB, kNone, 10 * kMB}, 50 * kMB},
      {{8000 * kMB, kNone, 50 * kMB, 12 * kMB, 10 * kMB}, 2 * kMB},
      {{kMB, 100 * kMB, 50 * kMB, 20 * kMB, 10 * kMB}, kMB},
      {{kNone, 40 * kMB, 50 * kMB, kNone, 0}, 0},
      {{kNone, kNone, 0, kNone, 0}, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(AvailableFromFacts(c.facts), c.available);
}

// With an address-space limit a little above what the process uses, only the rest
// counts. Runs in a child so the limit does not bind the tests.
TEST(LinuxMemory, HonoursTheProcessLimit) {
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        const std::string status = [] {
          std::FILE* file = std::fopen("/proc/self/status", "r");
          // A /proc file reports size 0, so the text goes into a fixed buffer that is then cut to
          // what fread returned.
          std::string text(8192, '\0');
          text.resize(std::fread(text.data(), 1, text.size(), file));
          std::fclose(file);
          return text;
        }();
        const int64_t used = ProcKilobytesField(status, "VmSize");
        limit.rlim_cur = static_cast<rlim_t>(used + 64 * 1024 * 1024);
        setrlimit(RLIMIT_AS, &limit);
        const int64_t available = LinuxMemory().AvailableBytes();
        std::exit(available > 32 * 1024 * 1024 && available <= 64 * 1024 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
