// The three sums against known values, runs given in pieces, and the worked range.
#include "buffer/checksums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "testing/test_platform.h"

namespace {

// Checks the CRC-16, CRC-32 and 16-bit byte sum of an image by three routes. SumsOf is held
// against fixed values first, and then serves as the reference for runs added in pieces and for
// the range of the program state. The span returned here does not own its bytes, so the text must
// outlive its use.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct SumsCase {
  const char* name;
  std::string bytes;
  ImageSums expected;
};

TEST(SumsOf, KnownValues) {
  const SumsCase cases[] = {
      {"nothing", "", {0x0000, 0x00000000, 0x0000}},
      {"check string", "123456789", {0x31C3, 0xCBF43926, 0x01DD}},
      {"abc", "abc", {0x9DD6, 0x352441C2, 0x0126}},
      {"fox", "The quick brown fox jumps over the lazy dog", {0xF0C8, 0x414FA339, 0x0FD9}},
      // The sum wraps at 65536: 8192 * 0xFF is 0x1FE000.
      {"blank 8 KiB", std::string(8192, '\xFF'), {0x3063, 0xB4293435, 0xE000}},
      {"64 KiB of zeros", std::string(65536, '\0'), {0x0000, 0xD7978EEB, 0x0000}},
  };
  for (const SumsCase& c : cases) {
    const ImageSums sums = SumsOf(Bytes(c.bytes));
    EXPECT_EQ(sums.crc16, c.expected.crc16) << c.name;
    EXPECT_EQ(sums.crc32, c.expected.crc32) << c.name;
    EXPECT_EQ(sums.sum16, c.expected.sum16) << c.name;
  }
}

TEST(SumsAccumulator, PiecesGiveWhatOneRunGives) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  // The text has 43 characters, so the cuts run from 0, with an empty first piece, to 42, with a
  // single byte left over.
  for (size_t cut = 0; cut <= text.size(); cut += 7) {
    SumsAccumulator sums;
    sums.Add(Bytes(text.substr(0, cut)));
    sums.Add(Bytes(text.substr(cut)));
    EXPECT_EQ(sums.Value(), SumsOf(Bytes(text))) << "cut at " << cut;
  }
}

TEST(RangeSums, CoverTheRangeFromBufferIndexZeroAcrossBlocks) {
  TestPlatform t;
  t.StartUpState();
  // Both ends count: 0x1000 to 0x4000 is 0x3001 bytes, which reaches 4097 bytes into block 1.
  std::vector<uint8_t> expected(0x3001);
  for (size_t p = 0; p < expected.size(); ++p) {
    expected[p] = static_cast<uint8_t>(p * 7 + 3);
    (*t.state.DataBuffer[p / kBlockSize])[p % kBlockSize] = expected[p];
  }
  t.state.startAddress = 0x1000;
  t.state.endAddress = 0x1000 + 0x3000;
  EXPECT_EQ(RangeSums(t.state), SumsOf(expected));
  // An end just below the start is an empty range, so all three sums are zero.
  t.state.endAddress = t.state.startAddress - 1;
  EXPECT_EQ(RangeSums(t.state), ImageSums{});
}

}  // namespace
