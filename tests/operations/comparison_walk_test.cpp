// The comparing walk's rule for one byte: which of its bits can still be programmed,
// which only an erase restores, and whether each kind of list takes the byte; and what
// the walk counts from a run of such bytes.
#include "operations/comparison_walk.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareByte, SplitsTheDifferingBitsAndDecidesTheListing) {
  struct Case {
    uint8_t wanted, read;
    int toProgram, toErase;
    bool listedDiffering, listedNeedingErase;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, 0, false, false},  // equal: nothing to do
      {0xFF, 0xFF, 0, 0, false, false},
      {0x00, 0x03, 2, 0, true, false},   // 1s where 0s are wanted: programming will do
      {0xAA, 0xFF, 4, 0, true, false},   // a blank byte takes any value
      {0xFF, 0xFE, 0, 1, true, true},    // a 0 where 1 is wanted: only an erase
      {0xFF, 0x00, 0, 8, true, true},
      {0x0F, 0xF0, 4, 4, true, true},    // both kinds in one byte
      {0x81, 0x01, 0, 1, true, true},    // the top bit
      {0x80, 0x01, 1, 1, true, true},    // the bottom bit one way, the top the other
  };
  for (const Case& c : cases) {
    const ByteComparison differing = CompareByte(c.wanted, c.read, ListedBytes::Differing);
    const ByteComparison erase = CompareByte(c.wanted, c.read, ListedBytes::NeedingErase);
    EXPECT_EQ(differing.toProgram, c.toProgram) << int{c.wanted} << " " << int{c.read};
    EXPECT_EQ(differing.toErase, c.toErase) << int{c.wanted} << " " << int{c.read};
    EXPECT_EQ(differing.listed, c.listedDiffering) << int{c.wanted} << " " << int{c.read};
    EXPECT_EQ(erase.listed, c.listedNeedingErase) << int{c.wanted} << " " << int{c.read};
    EXPECT_EQ(erase.toProgram, c.toProgram);
    EXPECT_EQ(erase.toErase, c.toErase);
  }
}

// The counts keep the first address of each kind and the list only the bytes it takes,
// however many more differ.
TEST(CountComparedByte, CountsEveryByteAndListsWithinTheLimit) {
  ComparisonFindings findings{.walk = {WalkEnd::Complete, 0},
                              .counts = {},
                              .listed = ByteList(1),
                              .listedBytes = ListedBytes::NeedingErase};
  CountComparedByte(findings, {0x10, 0x55, 0x55});  // equal
  CountComparedByte(findings, {0x11, 0x00, 0x01});  // to program
  CountComparedByte(findings, {0x12, 0x01, 0x00});  // to erase
  CountComparedByte(findings, {0x13, 0xF0, 0x0F});  // both
  const ComparisonCounts& counts = findings.counts;
  EXPECT_EQ(counts.bytesDiffering, 3);
  EXPECT_EQ(counts.bitsToProgram, 5);
  EXPECT_EQ(counts.bitsToErase, 5);
  EXPECT_EQ(counts.bytesNeedingErase, 2);
  EXPECT_EQ(counts.firstDifference, 0x11);
  EXPECT_EQ(counts.firstNeedingErase, 0x12);
  ASSERT_EQ(findings.listed.size(), 1u);
  EXPECT_EQ(findings.listed[0].address, 0x12);
  EXPECT_EQ(findings.listed.Noted(), 2);
  EXPECT_EQ(findings.listed.NotKept(), 1);
}

}  // namespace
