// The difference report over the simulated programmer: the counts of bytes and of bits
// of each kind, the first address, the listed bytes, the supply and the stop.
#include "operations/diff_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operation_rig.h"

namespace {

// One byte where the chip differs from the buffer.
struct Difference {
  // This serves both as the device address and as the buffer index, which agree only while the
  // range starts at address 0.
  int32_t address;
  uint8_t wanted;
  uint8_t read;
};

// An 8 KiB chip and its buffer holding the pattern, but for the differences given.
struct DiffRig : OperationRig {
  // The chip is built by a static function because the base is constructed first, before the rig's
  // own body can run.
  explicit DiffRig(const std::vector<Difference>& differences) : OperationRig(Chip(differences)) {
    for (int32_t p = 0; p < 8192; ++p) Buffer(p) = PatternByte(p);
    // The differences go in after the pattern; in the other order the pattern would overwrite
    // them.
    for (const Difference& d : differences) Buffer(d.address) = d.wanted;
  }
  static std::vector<uint8_t> Chip(const std::vector<Difference>& differences) {
    std::vector<uint8_t> chip(8192);
    for (int32_t a = 0; a < 8192; ++a) chip[a] = PatternByte(a);
    for (const Difference& d : differences) chip[d.address] = d.read;
    return chip;
  }
};

// 2 bits 1 where 0 was wanted, 1 bit 0 where 1 was wanted, then 4 of each.
const std::vector<Difference> kKnown = {
    {0x010, 0x00, 0x03}, {0x020, 0xFF, 0xFE}, {0x1FFF, 0x0F, 0xF0}};

TEST(DiffDevice, CountsBytesAndBitsOfEachKindAndListsThem) {
  DiffRig rig(kKnown);
  // The three known bytes give 2 + 4 = 6 bits that are 1 where 0 was wanted and 1 + 4 = 5 that are
  // 0 where 1 was wanted. The byte at 0x1FFF adds to both sums but counts as one differing byte.
  EXPECT_FALSE(DiffDevice(rig.ctx(), Supply::FiveVolts, DiffList::First).Passed());
  EXPECT_EQ(rig.state().lastMessage,
            "Device differs in 3 bytes (11 bits: 6 1 where 0 was wanted, 5 0 where 1 was "
            "wanted), first at 000010.");
  EXPECT_EQ(rig.state().lastAddress, 0x1FFF);
  const OperationOutcome& outcome = rig.state().lastOutcome;
  EXPECT_EQ(outcome.what, OutcomeKind::Differs);
  EXPECT_EQ(outcome.comparison.bytesDiffering, 3);
  EXPECT_EQ(outcome.comparison.bitsToProgram, 6);
  EXPECT_EQ(outcome.comparison.bitsToErase, 5);
  // The loop below indexes the list by the size of kKnown, so a shorter list has to end the test
  // here.
  ASSERT_EQ(outcome.listed.size(), kKnown.size());
  for (size_t i = 0; i < kKnown.size(); ++i) {
    EXPECT_EQ(outcome.listed[i].address, kKnown[i].address);
    EXPECT_EQ(outcome.listed[i].wanted, kKnown[i].wanted);
    EXPECT_EQ(outcome.listed[i].read, kKnown[i].read);
  }
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  EXPECT_EQ(rig.beeps(), 1);
}

TEST(DiffDevice, AnEqualDeviceComparesOk) {
  DiffRig rig({});
  EXPECT_TRUE(DiffDevice(rig.ctx(), Supply::SixVolts, DiffList::First).Passed());
  EXPECT_EQ(rig.state().lastMessage, "Device compares with memory OK.");
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Done);
  EXPECT_TRUE(rig.state().lastOutcome.listed.empty());
}

TEST(DiffDevice, ListsTheFirst32OrAll) {
  std::vector<Difference> many;
  // The 40 differing bytes run from 0x100 to 0x127, eight more than the short list holds.
  for (int32_t a = 0x100; a < 0x100 + 40; ++a) many.push_back({a, 0x00, 0x01});
  for (DiffList list : {DiffList::First, DiffList::All}) {
    DiffRig rig(many);
    const ComparisonReport report = DiffDevice(rig.ctx(), Supply::FiveVolts, list);
    // The limit applies to the list alone; the count takes in the bytes that were not listed.
    EXPECT_EQ(report.counts.bytesDiffering, 40);
    ASSERT_EQ(report.listed.size(), list == DiffList::All ? 40u : 32u);
    // The last entry shows that the earliest differences are the ones kept: 0x100 + 32 - 1 = 0x11F
    // for the short list, 0x127 for the full one.
    EXPECT_EQ(report.listed.back().address, 0x100 + static_cast<int32_t>(report.listed.size()) - 1);
  }
}

TEST(DiffDevice, IsSetUpAsCompareOrAsVerifyAt6V) {
  const std::vector<std::string> readSocket = {
      "socket 00", "ms 50", "socket 00", "ms 50", "socket 00", "ms 50",
      "socket 04", "ms 50", "socket 04", "socket 44", "socket 44"};
  struct Case {
    Supply supply;
    // Steps expected before the enable: one for the 6 V supply, none for 5 V.
    std::vector<std::string> sixVolts;
    const char* readSignal;  // the SignalLatch with nibbleSelect up
    const char* idleSignal;
    const char* clockSignal;
  };
  // The signal values of the two supplies differ only in bit 0x80, which is clear at 6 V. Within a
  // row, reading adds 0x04 to the idle value and clocking adds 0x20.
  const Case cases[] = {
      {Supply::SixVolts, {"signal 01"}, "signal 05", "signal 01", "signal 21"},
      {Supply::FiveVolts, {}, "signal 85", "signal 81", "signal a1"},
  };
  for (const Case& c : cases) {
    DiffRig rig({});
    rig.state().endAddress = 0;
    DiffDevice(rig.ctx(), c.supply, DiffList::First);
    // For 6 V the supply is selected before "enable on", and the read socket follows the enable.
    // The final reset starts from the idle signal, so it too depends on the supply.
    std::vector<std::string> expected = Join(
        {ResetSteps(0x00, 0x00), c.sixVolts, {"enable on", "ms 50", "socket 00", c.idleSignal},
         readSocket,
         {c.readSignal, "status", c.idleSignal, "status", c.idleSignal, c.clockSignal,
          c.idleSignal},
         ResetSteps(c.supply == Supply::SixVolts ? 0x01 : 0x81, 0x44)});
    EXPECT_EQ(rig.Steps(), expected) << c.idleSignal;
  }
}

TEST(DiffDevice, EscStopsItWithTheCountsSoFar) {
  DiffRig rig(kKnown);
  // Address 0x99 lies between the second and third known differences, so the counts are 2 bytes
  // and 2 + 1 = 3 bits, without the byte at 0x1FFF.
  rig.keys().HoldNextFor(0x99);
  rig.keys().Press(KeyCode::Esc);
  EXPECT_FALSE(DiffDevice(rig.ctx(), Supply::SixVolts, DiffList::First).Passed());
  EXPECT_EQ(rig.state().lastMessage,
            "Device differs in 2 bytes (3 bits: 2 1 where 0 was wanted, 1 0 where 1 was "
            "wanted) up to Last Address.");
  EXPECT_EQ(rig.state().lastAddress, 0x99);
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(rig.state().lastOutcome.comparison.bytesDiffering, 2);
  EXPECT_EQ(rig.sim->SignalLatch() & SignalBit::VccSelect, 0);  // still at 6 V
}

TEST(DiffDevice, EscBeforeAnyDifferenceComparesUpToTheStop) {
  DiffRig rig(kKnown);
  // The first difference is at 0x10, so Esc is found after address 0x0F, the last one that still
  // matches.
  rig.keys().HoldNextFor(kKnown[0].address - 1);
  rig.keys().Press(KeyCode::Esc);
  EXPECT_FALSE(DiffDevice(rig.ctx(), Supply::FiveVolts, DiffList::First).Passed());
  EXPECT_EQ(rig.state().lastMessage, "Device compares with memory up to Last Address.");
  EXPECT_EQ(rig.state().lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(rig.state().lastOutcome.comparison.bytesDiffering, 0);
}

TEST(DiffDevice, ComparesFromStartAddressWithBufferIndexZero) {
  DiffRig rig({});
  rig.state().startAddress = 0x40;
  // The buffer is refilled so that index 0 holds the pattern byte of address 0x40. The pattern put
  // there by the rig is aligned to address 0 and would not match this range.
  for (int32_t a = 0x40; a < 8192; ++a) rig.Buffer(a - 0x40) = PatternByte(a);
  // One flipped bit at index 0 must be reported at device address 0x40, which separates the device
  // address from the buffer index.
  rig.Buffer(0) ^= 0x80;
  EXPECT_FALSE(DiffDevice(rig.ctx(), Supply::FiveVolts, DiffList::First).Passed());
  EXPECT_EQ(rig.state().lastOutcome.comparison.firstDifference, 0x40);
  EXPECT_EQ(rig.state().lastOutcome.comparison.bytesDiffering, 1);
}

}  // namespace
