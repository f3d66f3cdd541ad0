// The device type record's readings: the algorithm a byte names and the size codes the
// socket is wired for, at the edges of their ranges.
#include "core/device_type.h"

#include <gtest/gtest.h>

namespace {

TEST(AlgorithmOf, NamesBytesZeroToTwoAndTakesEveryOtherAsUnknown) {
  struct Case {
    uint8_t byte;
    Algorithm algorithm;
  };
  const Case cases[] = {
      {0, Algorithm::QuickPulse}, {1, Algorithm::Quick512K}, {2, Algorithm::MultipleVerify},
      {3, Algorithm::Unknown},    {200, Algorithm::Unknown}, {255, Algorithm::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(AlgorithmOf(c.byte), c.algorithm) << int{c.byte};
}

TEST(IsKnownSizeCode, AcceptsThirteenToNineteenOnly) {
  struct Case {
    uint8_t code;
    bool known;
  };
  const Case cases[] = {{0, false}, {12, false}, {13, true}, {16, true}, {19, true}, {20, false}};
  for (const Case& c : cases) EXPECT_EQ(IsKnownSizeCode(c.code), c.known) << int{c.code};
}

}  // namespace
