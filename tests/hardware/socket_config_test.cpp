// Socket patterns by device size over a recording port.
#include "hardware/socket_config.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/programmer_port.h"
#include "hardware/recording_platform.h"

namespace {

using Values = std::vector<int32_t>;

// Sets one bit for each listed line number, so Lines({2, 6}) is 0x04 | 0x40 = 0x44, and an empty
// list gives 0, a pattern with every line off.
uint8_t Lines(std::initializer_list<int> lines) {
  uint8_t byte = 0;
  for (int line : lines) byte |= static_cast<uint8_t>(1u << line);
  return byte;
}

TEST(SocketConfig, EachSizeLeavesItsReadAndProgramLines) {
  struct Case {
    uint8_t sizeCode;
    uint8_t read, program;
  };
  const Case cases[] = {
      {13, Lines({2, 6}), Lines({2, 6})}, {14, Lines({2, 6}), Lines({2, 6})},
      {15, Lines({2}), Lines({2, 7})},    {16, Lines({}), Lines({1, 7})},
      {17, Lines({3, 5}), Lines({3, 5})}, {18, Lines({3, 5}), Lines({3, 5})},
      {19, Lines({3}), Lines({3, 7})},
  };
  for (const Case& c : cases) {
    for (bool program : {false, true}) {
      RecordingPlatform p;
      p.state().sizeCode = c.sizeCode;
      // Starting with the lines on proves that the ones a pattern omits are switched off, not
      // merely left as they were.
      p.state().socketShadow = 0xEF;  // every socket line on before
      program ? ConfigureProgramSocket(p.ctx) : ConfigureReadSocket(p.ctx);
      EXPECT_EQ(p.state().socketShadow, program ? c.program : c.read)
          << int(c.sizeCode) << (program ? " program" : " read");
      // The count is seven for every size, because a line is written even when its value doesn't
      // change.
      EXPECT_EQ(p.port.Values(Kind::WriteData).size(), 7u);
      EXPECT_EQ(p.port.Values(Kind::WaitMs), (Values{50, 50, 50, 50}));
    }
  }
}

TEST(SocketConfig, WritesLinesZeroOneThreeTwoThenFiveSixSeven) {
  RecordingPlatform p;
  p.state().sizeCode = 17;
  ConfigureReadSocket(p.ctx);
  EXPECT_EQ(p.port.Values(Kind::WriteData), (Values{0x00, 0x00, 0x08, 0x08, 0x28, 0x28, 0x28}));

  RecordingPlatform q;
  q.state().sizeCode = 13;
  ConfigureReadSocket(q.ctx);
  EXPECT_EQ(q.port.Values(Kind::WriteData), (Values{0x00, 0x00, 0x00, 0x04, 0x04, 0x44, 0x44}));
}

TEST(SocketConfig, WaitsOnlyAfterTheFirstFourLines) {
  RecordingPlatform p;
  p.state().sizeCode = 16;
  ConfigureReadSocket(p.ctx);
  // Four waits, each straight after a socket clock pulse; none after the last three.
  EXPECT_EQ(p.port.WaitedMs(), 200);
  const auto& events = p.port.Events();
  ASSERT_FALSE(events.empty());
  size_t lastWait = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Kind::WaitMs) lastWait = i;
  }
  size_t writesAfter = 0;
  for (size_t i = lastWait; i < events.size(); ++i) {
    if (events[i].kind == Kind::WriteData) ++writesAfter;
  }
  EXPECT_EQ(writesAfter, 3u);
}

TEST(SocketConfig, LeavesWriteModeAlone) {
  RecordingPlatform p;
  p.state().sizeCode = 19;
  p.state().socketShadow = SocketBit::WriteMode;
  ConfigureProgramSocket(p.ctx);
  // Write mode shares the shadow byte with the socket lines, so configuring must change only its
  // own bits.
  EXPECT_EQ(p.state().socketShadow, SocketBit::WriteMode | Lines({3, 7}));
}

TEST(SocketConfig, UnknownSizesWriteNothing) {
  // 12 and 20 lie just outside the known codes 13 to 19; 0 and 255 are the ends of the byte.
  for (uint8_t sizeCode : {0, 12, 20, 255}) {
    RecordingPlatform p;
    p.state().sizeCode = sizeCode;
    p.state().socketShadow = 0x44;
    ConfigureReadSocket(p.ctx);
    ConfigureProgramSocket(p.ctx);
    EXPECT_TRUE(p.port.Events().empty()) << int(sizeCode);
    EXPECT_EQ(p.state().socketShadow, 0x44);
  }
}

}  // namespace
