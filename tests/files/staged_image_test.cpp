// The staged image a text file is read into: when the window base above the device is
// taken off, and which faults refuse the bytes; a table of cases.
#include "files/staged_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The address is the one the file gives, before any base is taken off.
struct Byte {
  uint64_t address;
  uint8_t value;
};

TEST(StagedImage, TakesTheWindowBaseOffOnlyWhenEveryByteLiesInOneWindowAboveTheDevice) {
  struct Case {
    const char* name;
    uint64_t deviceBytes;
    uint64_t capacity;
    std::vector<Byte> bytes;
    StagingFault fault;
    uint64_t address;  // of the fault
    uint64_t base;
    uint64_t index;  // where the first byte lands
  };
  // A window is one device size, aligned to it. For 8 KiB, 0xE000 and 0xFFFF are both in window 7,
  // so the base is 7 * 0x2000 = 0xE000, while 0x12000 is in window 9 and defeats the rule. The
  // base is worked out before the buffer limit is applied, which is how 0xFFFF8000 still loads.
  // With the halved buffer, base 0x80000 puts 0xC0000 at index 0x40000, the first one past 256
  // KiB. Faults name the file address, not the index.
  const Case cases[] = {
      {"below the device", 8192, 524288, {{0x0010, 1}, {0x1FFF, 2}}, StagingFault::None, 0, 0,
       0x10},
      {"beyond the device, inside the buffer", 8192, 524288, {{0x0010, 1}, {0x3000, 2}},
       StagingFault::None, 0, 0, 0x10},
      {"E000 to FFFF of an 8 KiB part", 8192, 524288, {{0xE000, 1}, {0xFFFF, 2}},
       StagingFault::None, 0, 0xE000, 0},
      {"the next window up", 8192, 524288, {{0x2005, 1}}, StagingFault::None, 0, 0x2000, 5},
      {"two windows: no base", 8192, 524288, {{0xE000, 1}, {0x12000, 2}}, StagingFault::None, 0,
       0, 0xE000},
      {"above the buffer in one window", 32768, 524288, {{0xFFFF8000, 1}, {0xFFFFFFFF, 2}},
       StagingFault::None, 0, 0xFFFF8000, 0},
      {"above the buffer in two windows", 8192, 524288, {{0x80000, 1}, {0x90000, 2}},
       StagingFault::BeyondBuffer, 0x80000, 0, 0},
      {"the lowest byte beyond is named", 8192, 524288, {{0x0, 1}, {0x90000, 2}, {0x80010, 3}},
       StagingFault::BeyondBuffer, 0x80010, 0, 0},
      {"a window larger than a halved buffer", 524288, 262144, {{0x80000, 1}, {0xC0000, 2}},
       StagingFault::BeyondBuffer, 0xC0000, 0, 0},
      {"clash inside the window, at the file address", 8192, 524288,
       {{0xE100, 1}, {0xE101, 2}, {0xE100, 3}}, StagingFault::Overlap, 0xE100, 0, 0},
      {"the same value twice", 8192, 524288, {{0x10, 1}, {0x10, 1}}, StagingFault::None, 0, 0,
       0x10},
  };
  for (const auto& c : cases) {
    StagedImage image(c.deviceBytes, c.capacity);
    // Put reports nothing here: clashes and addresses out of reach come out of Settle, once all
    // bytes are known.
    for (const Byte& b : c.bytes) image.Put(b.address, b.value);
    StagingOutcome outcome = image.Settle();
    EXPECT_EQ(outcome.fault, c.fault) << c.name;
    if (c.fault != StagingFault::None) {
      EXPECT_EQ(outcome.address, c.address) << c.name;
      // A refused image has no base or index to check; those columns are just filled with 0 in the
      // table.
      continue;
    }
    EXPECT_EQ(outcome.base, c.base) << c.name;
    EXPECT_EQ(image.At(c.index), c.bytes[0].value) << c.name;
  }
}

TEST(StagedImage, FindsTheFirstGivenByteFromAnIndexOn) {
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    uint64_t from;
    std::optional<uint64_t> found;
  };
  // The answer is the lowest given index, not the first one put: 0x60001 is found although 0x70000
  // was put before it. Indexes count from the base: 0xF800 less 0xE000 is 0x1800.
  const Case cases[] = {
      {"nothing given", {}, 0, std::nullopt},
      {"the index itself", {{0x10, 1}, {0x2000, 2}}, 0x2000, 0x2000},
      {"all below the index", {{0x0, 1}, {0x1FFF, 2}}, 0x2000, std::nullopt},
      {"later in the same block", {{0x10, 1}, {0x1FF0, 2}}, 0x11, 0x1FF0},
      {"over blocks never made", {{0x10, 1}, {0x70000, 2}, {0x60001, 3}}, 0x11, 0x60001},
      {"in the window, once its base is off", {{0xE000, 1}, {0xF800, 2}}, 0x1000, 0x1800},
  };
  for (const auto& c : cases) {
    StagedImage image(8192, 524288);
    for (const Byte& b : c.bytes) image.Put(b.address, b.value);
    // Settling comes first, since it decides whether the indexes searched below start at a window
    // base.
    ASSERT_EQ(image.Settle().fault, StagingFault::None) << c.name;
    EXPECT_EQ(image.FirstGivenFrom(c.from), c.found) << c.name;
  }
}

TEST(StagedImage, NoDataLeavesEveryByteUngiven) {
  StagedImage image(8192, 524288);
  EXPECT_EQ(image.Settle().fault, StagingFault::None);
  // Settling a second time has to give the same answer.
  EXPECT_EQ(image.Settle().base, 0u);
  EXPECT_EQ(image.At(0), -1);
}

}  // namespace
