// Parking the port at the end of a run: each latch keeps its idle byte and the control
// register ends at the claim's 0x0C, so the next run's claim clocks nothing; a port left
// at the idle 0x0B gets all three latches clocked by that claim.
#include <gtest/gtest.h>

#include "hardware/programmer_port.h"
#include "hardware/sim_platform.h"

namespace {

struct StartCase {
  const char* name;
  bool parked;           // the first run parks the port
  int64_t claimFlags;    // violations the second run's claim adds
};

// A run that ends idle, parked or not, then a run that starts from the level it left.
TEST(ParkPort, TheNextClaimClocksNoLatch) {
  const StartCase cases[] = {
      {"parked", true, 0},
      {"left idle", false, 1},
  };
  for (const StartCase& c : cases) {
    SimPlatform first;
    first.StartOperation(false);
    ResetProgrammer(first.ctx);
    if (c.parked) ParkPort(first.ctx);
    EXPECT_EQ(first.sim.ViolationCount(), 0) << c.name << ": " << first.platform.SimViolations();
    first.sim.CheckProgramEnd();
    EXPECT_EQ(first.sim.ViolationCount(), 0) << c.name;
    EXPECT_EQ(first.sim.SignalLatch(), kIdleSignalLatch) << c.name;
    EXPECT_EQ(first.sim.DataLatch(), 0) << c.name;
    const uint8_t left = first.platform.port->ReadControl(0x378).value;
    EXPECT_EQ(left, c.parked ? 0x0C : 0x0B) << c.name;

    SimSettings settings;
    settings.startControl = left;
    SimPlatform second(std::vector<uint8_t>(8192, 0xFF), settings);
    second.platform.port->ReadControl(0x378);
    EXPECT_EQ(second.sim.ViolationCount(), c.claimFlags) << c.name;
    if (c.claimFlags > 0) {
      EXPECT_EQ(second.platform.SimViolations().find("latch clocked outside a latch write"), 0u)
          << second.platform.SimViolations();
    }
  }
}

TEST(ParkPort, LeavesAnEnabledProgrammerAlone) {
  SimPlatform p;
  p.StartOperation(false);
  const int64_t writes = p.sim.ViolationCount();
  ParkPort(p.ctx);
  EXPECT_EQ(p.platform.port->ReadControl(0x378).value & ControlBit::ProgrammerOff, 0);
  EXPECT_EQ(p.sim.ViolationCount(), writes);
}

}  // namespace
