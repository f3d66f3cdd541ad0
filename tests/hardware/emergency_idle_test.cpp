// The emergency idle writes: the same register writes as ResetProgrammer after the
// program line goes high and ParkPort after it, without waits or reads, and the simulated programmer idle
// after them from the middle of a pulse.
#include "hardware/emergency_idle.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/programmer_port.h"
#include "hardware/recording_platform.h"
#include "hardware/sim_platform.h"

namespace {

// The register writes (data and control) of a recording, waits and reads left out.
std::vector<PortEvent> WritesOf(const RecordingPort& port) {
  std::vector<PortEvent> writes;
  for (const PortEvent& event : port.Events()) {
    if (event.kind == Kind::WriteData || event.kind == Kind::WriteControl) writes.push_back(event);
  }
  return writes;
}

TEST(EmergencyIdle, WritesResetProgrammersLinesInItsOrderWithoutWaits) {
  struct Case {
    uint8_t signalShadow, socketShadow, control;
  };
  const Case cases[] = {
      {0x40, 0x1E, 0x04},  // mid-pulse at 6 V: program line low, write mode on, enabled
      {0x41, 0x0E, 0x04},  // between pulses
      {0x81, 0x00, 0x0C},  // already idle
  };
  for (const Case& c : cases) {
    // What ResetProgrammer writes once the program line is high.
    RecordingPlatform expected;
    expected.port.SetControl(c.control);
    expected.state().signalShadow = c.signalShadow;
    expected.state().socketShadow = c.socketShadow;
    SetProgramLine(expected.ctx, 1);
    ResetProgrammer(expected.ctx);
    ParkPort(expected.ctx);

    RecordingPlatform emergency;
    emergency.port.SetControl(c.control);
    WriteEmergencyIdle(emergency.port, 0x378, c.signalShadow, c.socketShadow);

    EXPECT_EQ(WritesOf(emergency.port), WritesOf(expected.port)) << int(c.signalShadow);
    EXPECT_EQ(emergency.port.WaitedMs(), 0);
    EXPECT_TRUE(emergency.port.Values(Kind::ReadControl).empty());
    EXPECT_TRUE(emergency.port.Values(Kind::ReadStatus).empty());
  }
}

TEST(EmergencyIdle, LowersTheReadAndClockLinesACrashLeftHighFirst) {
  RecordingPlatform p;
  WriteEmergencyIdle(p.port, 0x378, 0x25, 0x00);  // nibbleSelect and counterClock high
  const std::vector<int32_t> data = p.port.Values(Kind::WriteData, 0x378);
  ASSERT_GE(data.size(), 3u);
  EXPECT_EQ(data[0], 0x25);
  EXPECT_EQ(data[1], 0x21);
  EXPECT_EQ(data[2], 0x01);
  EXPECT_EQ(data.back(), 0);
}

TEST(EmergencyIdle, LeavesTheSimulatedProgrammerIdleFromTheMiddleOfAPulse) {
  SimPlatform p;
  p.StartOperation(true);
  SelectVcc6V(p.ctx, Supply::SixVolts);
  ClockAddress(p.ctx);
  WriteDataLatch(p.ctx, 0x5A);
  SetVpp(p.ctx, true);
  SetWriteMode(p.ctx, true);
  SetProgramLine(p.ctx, 0);

  std::vector<std::string> afterwards;
  p.sim.SetEmergencyViolationSink([&](std::string_view line) { afterwards.emplace_back(line); });
  const int64_t before = p.sim.ViolationCount();
  WriteEmergencyIdle(p.sim, 0x378, p.state().signalShadow, p.state().socketShadow);

  // The idle is checked as at any end of the program, and it holds.
  EXPECT_EQ(p.sim.ViolationCount(), before);
  EXPECT_TRUE(afterwards.empty());
  EXPECT_EQ(p.sim.SignalLatch(), kIdleSignalLatch);
  EXPECT_EQ(p.sim.SocketLatch() & (SocketBit::WriteMode | 0x01), 0);
  EXPECT_EQ(p.sim.DataLatch(), 0);
  EXPECT_FALSE(p.sim.ProgrammerEnabled());
  EXPECT_EQ(p.sim.Counter(), 0u);
  // The pulse under way ended as a whole pulse: the cell holds either value.
  const uint8_t cell = p.sim.Chip()[1];
  EXPECT_TRUE(cell == 0xFF || cell == 0x5A) << int(cell);
}

// Armed, the crash handler's action writes the idle through the context's port from the
// shadows and base as they are when it runs; disarmed, there is no action.
TEST(EmergencyIdle, TheArmedActionIdlesTheContextsPortFromTheStateAtTheCrash) {
  RecordingPlatform p;
  ArmEmergencyIdle(p.ctx);
  const EmergencyAction action = p.platform.signals.emergencyAction;
  ASSERT_NE(action, nullptr);
  p.state().portBase = 0x278;
  p.state().signalShadow = 0x25;
  action();
  const std::vector<int32_t> data = p.port.Values(Kind::WriteData, 0x278);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data[0], 0x25);
  EXPECT_EQ(data.back(), 0);
  DisarmEmergencyIdle(p.ctx);
  EXPECT_EQ(p.platform.signals.emergencyAction, nullptr);
}

// An emergency idle cut short (the programmer still enabled) is a violation, passed
// to the emergency sink alone.
TEST(EmergencyIdle, AnEmergencyIdleThatIsNotIdleIsFlagged) {
  SimPlatform p;
  p.StartOperation(false);
  std::vector<std::string> afterwards;
  p.sim.SetEmergencyViolationSink([&](std::string_view line) { afterwards.emplace_back(line); });
  p.sim.EmergencyWrite(0x378, 0, 0x00);
  p.sim.EmergencyIdleWritten();
  EXPECT_EQ(afterwards, (std::vector<std::string>{
                            "program ended with the programmer not idle (programmer enabled) "
                            "at 000000"}));
  EXPECT_EQ(p.sim.ViolationCount(), 1);
}

}  // namespace
