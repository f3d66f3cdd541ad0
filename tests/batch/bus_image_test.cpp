// Which bytes of a bus image a chip takes and gives back: lanes of 2 and 4 over raw
// and record images, a repeated image, the lane's bytes outside the range, and reads
// that keep the other lanes.
#include "batch/bus_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bus byte i holds i + 1 (mod 256), so every byte tells where it came from.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

TEST(ParseLane, TakesKOfTwoOrFour) {
  const struct {
    const char* text;
    bool ok;
    ByteLane lane;
  } cases[] = {
      {"0/2", true, {0, 2}}, {"1/2", true, {1, 2}}, {"3/4", true, {3, 4}},
      {"2/2", false, {}},    {"0/1", false, {}},    {"0/3", false, {}},
      {"4/4", false, {}},    {"-1/2", false, {}},   {"1/2x", false, {}},
      {"", false, {}},       {"1:2", false, {}},    {"a/4", false, {}},
  };
  for (const auto& c : cases) {
    ByteLane lane{9, 9};
    EXPECT_EQ(ParseLane(c.text, lane), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(lane, c.lane) << c.text;
    }
  }
}

TEST(ChipBytes, TakeTheLanesBytesOfARawImage) {
  const struct {
    int index, width;
    size_t fileBytes;
    int32_t start, end;
    std::vector<uint8_t> expected;  // the chip's first bytes from the start
    size_t ffFrom;                  // chip bytes from here on are FF
  } cases[] = {
      {0, 1, 8, 0, 7, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
      {0, 2, 8, 0, 7, {1, 3, 5, 7}, 4},
      {1, 2, 8, 0, 7, {2, 4, 6, 8}, 4},
      {3, 4, 16, 0, 7, {4, 8, 12, 16}, 4},
      {2, 4, 16, 0, 7, {3, 7, 11, 15}, 4},
      // A raw file's first word is the range's start, wherever it lies.
      {1, 2, 8, 0x1000, 0x1007, {2, 4, 6, 8}, 4},
      // A file that ends inside a word: the lanes beyond its end are FF.
      {1, 2, 7, 0, 3, {2, 4, 6}, 3},
      {0, 2, 7, 0, 3, {1, 3, 5, 7}, 4},
  };
  for (const auto& c : cases) {
    BusImage image{Counting(c.fileBytes), {}, c.start};
    const Placement placement{c.start, c.end, {c.index, c.width}, false};
    const std::vector<uint8_t> chip = ChipBytes(image, placement);
    const std::string name = std::to_string(c.index) + "/" + std::to_string(c.width) + " of " +
                             std::to_string(c.fileBytes);
    ASSERT_EQ(chip.size(), static_cast<size_t>(c.end - c.start + 1)) << name;
    for (size_t p = 0; p < chip.size(); ++p) {
      const uint8_t want = p < c.ffFrom ? c.expected[p] : 0xFF;
      EXPECT_EQ(chip[p], want) << name << " at " << p;
    }
  }
}

// A record image: bus byte B is chip address B div N's lane B mod N, whatever the range.
TEST(ChipBytes, PlaceARecordImageByChipAddress) {
  BusImage image{std::vector<uint8_t>(0x40, 0), std::vector<uint8_t>(0x40, 0), 0};
  for (size_t b = 0x20; b < 0x28; ++b) {
    image.bytes[b] = static_cast<uint8_t>(b);
    image.given[b] = 1;
  }
  const Placement odd{0x10, 0x13, {1, 2}, false};
  EXPECT_EQ(ChipBytes(image, odd), (std::vector<uint8_t>{0x21, 0x23, 0x25, 0x27}));
  const Placement plain{0x22, 0x29, {0, 1}, false};
  EXPECT_EQ(ChipBytes(image, plain),
            (std::vector<uint8_t>{0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0xFF, 0xFF}));
  EXPECT_EQ(FirstLaneByteOutside(image, plain), 0x20);
  const Placement high{0x24, 0x25, {0, 1}, false};
  EXPECT_EQ(FirstLaneByteOutside(image, high), 0x20);
  const Placement above{0x00, 0x21, {0, 1}, false};
  EXPECT_EQ(FirstLaneByteOutside(image, above), 0x22);
  EXPECT_EQ(FirstLaneByteOutside(image, odd), std::nullopt);
  // Lane 0 of 4 at chip address 8 is bus byte 0x20; the range 9..9 leaves it outside.
  EXPECT_EQ(FirstLaneByteOutside(image, {9, 9, {0, 4}, false}), 8);
  EXPECT_EQ(FirstLaneByteOutside(image, {9, 9, {3, 4}, false}), 8);
}

TEST(ChipBytes, RepeatTheImageOverTheRange) {
  const struct {
    int index, width;
    size_t fileBytes;
    int32_t end;
    int64_t words;
    std::vector<uint8_t> firstTwoCopies;
  } cases[] = {
      {0, 1, 4, 15, 4, {1, 2, 3, 4, 1, 2, 3, 4}},
      {1, 2, 8, 7, 4, {2, 4, 6, 8, 2, 4, 6, 8}},
      {0, 4, 8, 3, 2, {1, 5, 1, 5}},
  };
  for (const auto& c : cases) {
    BusImage image{Counting(c.fileBytes), {}, 0};
    const Placement placement{0, c.end, {c.index, c.width}, true};
    EXPECT_EQ(ImageWordsFromStart(image, placement), c.words);
    const std::vector<uint8_t> chip = ChipBytes(image, placement);
    ASSERT_EQ(chip.size(), static_cast<size_t>(c.end + 1));
    for (size_t p = 0; p < chip.size(); ++p) {
      EXPECT_EQ(chip[p], c.firstTwoCopies[p % c.firstTwoCopies.size()]) << p;
    }
  }
  // A record image is copied from the range's start to its last word.
  BusImage records{std::vector<uint8_t>(8, 7), std::vector<uint8_t>(8, 1), 0};
  EXPECT_EQ(ImageWordsFromStart(records, {2, 13, {0, 1}, true}), 6);
  EXPECT_EQ(ImageWordsFromStart(records, {9, 13, {0, 1}, true}), 0);
}

TEST(PutChipBytes, FillsTheLaneAndKeepsTheOthers) {
  const struct {
    int index, width;
    size_t existing;  // bytes the bus image holds before: 0x11 each
    int32_t start;
    std::vector<uint8_t> expected;
  } cases[] = {
      {0, 2, 0, 0, {0xA0, 0xFF, 0xA1, 0xFF, 0xA2, 0xFF}},
      {1, 2, 0, 0, {0xFF, 0xA0, 0xFF, 0xA1, 0xFF, 0xA2}},
      {1, 2, 6, 0, {0x11, 0xA0, 0x11, 0xA1, 0x11, 0xA2}},
      {2, 4, 4, 0, {0x11, 0x11, 0xA0, 0x11, 0xFF, 0xFF, 0xA1, 0xFF, 0xFF, 0xFF, 0xA2, 0xFF}},
      // An existing image longer than the lane's reach keeps its tail.
      {0, 2, 8, 0, {0xA0, 0x11, 0xA1, 0x11, 0xA2, 0x11, 0x11, 0x11}},
  };
  const std::vector<uint8_t> chip{0xA0, 0xA1, 0xA2};
  for (const auto& c : cases) {
    BusImage image{std::vector<uint8_t>(c.existing, 0x11), {}, c.start};
    PutChipBytes(image, {c.start, c.start + 2, {c.index, c.width}, false}, chip);
    EXPECT_EQ(image.bytes, c.expected) << c.index << "/" << c.width << " over " << c.existing;
  }
  // A record image puts the bytes at their chip addresses and marks them given.
  BusImage records{{}, std::vector<uint8_t>{}, 0};
  records.given = {0};
  records.bytes = {0xFF};
  PutChipBytes(records, {2, 4, {1, 2}, false}, chip);
  ASSERT_EQ(records.bytes.size(), 10u);
  EXPECT_EQ(records.bytes[5], 0xA0);
  EXPECT_EQ(records.bytes[9], 0xA2);
  EXPECT_EQ(records.given[5], 1);
  EXPECT_EQ(records.given[4], 0);
}

TEST(ChipBytes, TwoLanesSplitAndMergeBackByteForByte) {
  const std::vector<uint8_t> bus = Counting(64);
  for (int width : {2, 4}) {
    BusImage merged{{}, {}, 0};
    for (int k = 0; k < width; ++k) {
      const Placement placement{0, 64 / width - 1, {k, width}, false};
      const std::vector<uint8_t> chip = ChipBytes({bus, {}, 0}, placement);
      PutChipBytes(merged, placement, chip);
    }
    EXPECT_EQ(merged.bytes, bus) << width;
  }
}

}  // namespace
