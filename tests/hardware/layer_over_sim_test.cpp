// The latch layer driving the simulated programmer: whole reads and programming runs.
#include <gtest/gtest.h>

#include <vector>

#include "hardware/sim_platform.h"

namespace {

// The values wrap modulo 256 and start 0x0B, 0x30, 0x55. As 37 is odd, any 256 bytes in a row all
// differ, so a skipped or repeated address shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
  return image;
}

TEST(LayerOverSim, ReadsEveryByteOfTheChipInOrder) {
  SimPlatform p(Pattern(8192));
  p.StartOperation(false);
  std::vector<uint8_t> read;
  for (int address = 0; address < 8192; ++address) {
    read.push_back(ReadDeviceByte(p.ctx));
    // Reading leaves the address counter where it is; this clock moves it on to the next byte.
    ClockAddress(p.ctx);
  }
  EXPECT_EQ(read, p.sim.Chip());
  EXPECT_EQ(p.sim.ViolationCount(), 0);
}

TEST(LayerOverSim, ProgramsABlockAndReadsItBack) {
  SimPlatform p;
  std::vector<uint8_t> image = Pattern(64);
  p.StartOperation(true);
  for (uint8_t data : image) {
    EXPECT_TRUE(p.ProgramHere(data, 1));
    ClockAddress(p.ctx);
  }
  ConfigureReadSocket(p.ctx);
  ResetProgrammer(p.ctx);
  EXPECT_EQ(std::vector<uint8_t>(p.sim.Chip().begin(), p.sim.Chip().begin() + 64), image);
  EXPECT_EQ(p.sim.PulsesGiven(), 64);
  // Clock pulses must write bits 4..7 of the control register back as they were read.
  EXPECT_EQ(p.sim.ControlHighBitChanges(), 0);
  EXPECT_EQ(p.sim.ViolationCount(), 0);
  // Idle again: 5 V, program line high, data latch 0, programmer off.
  EXPECT_EQ(p.sim.SignalLatch(), kIdleSignalLatch);
  EXPECT_EQ(p.sim.DataLatch(), 0);
  EXPECT_FALSE(p.sim.ProgrammerEnabled());
  EXPECT_EQ(p.sim.SocketLatch(), kReadSocketPatterns[0]);
}

TEST(LayerOverSim, LatchesHoldTheirShadows) {
  SimPlatform p;
  p.StartOperation(true);
  SelectVcc6V(p.ctx, Supply::SixVolts);
  SetVpp(p.ctx, true);
  // The setters work from the shadows, so a shadow that differed from its latch would put wrong
  // levels on other lines at the next write.
  EXPECT_EQ(p.sim.SignalLatch(), p.state().signalShadow);
  EXPECT_EQ(p.sim.SocketLatch(), p.state().socketShadow);
  EXPECT_TRUE(p.sim.ProgrammerEnabled());
}

}  // namespace
