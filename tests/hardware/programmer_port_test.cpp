// The latch layer over a recording port: register values, orders and waits.
#include "hardware/programmer_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hardware/recording_platform.h"

namespace {

using Values = std::vector<int32_t>;

// Each status read gives four data bits: ACK (bit 6) is the highest, BUSY (bit 7) comes next and
// is inverted, and bits 5 and 4 fill the lower two. For 0xC0 and 0x00, the upper half has ACK set
// and BUSY set, giving 0x80; the lower half has only the inverted BUSY, giving 0x04; together
// 0x84.
TEST(ReadDeviceByte, DecodesTheTwoStatusHalves) {
  struct Case {
    uint8_t upper, lower, expected;
  };
  const Case cases[] = {
      {0x78, 0x78, 0xFF}, {0x80, 0x80, 0x00}, {0xF8, 0xF8, 0xBB}, {0xC0, 0x00, 0x84},
      {0x8F, 0x87, 0x00},  // bits 0..3 of the status are ignored
      {0x00, 0x80, 0x40},  // BUSY alone, upper half: data bit 6
      {0x80, 0xC0, 0x08},  // ACK alone, lower half: data bit 3
  };
  for (const Case& c : cases) {
    RecordingPlatform p;
    // The values are queued in the order they are read, upper half first.
    p.port.QueueStatus({c.upper, c.lower});
    EXPECT_EQ(ReadDeviceByte(p.ctx), c.expected) << std::hex << int(c.upper) << " " << int(c.lower);
  }
}

TEST(ReadDeviceByte, SelectsTheUpperHalfFirstAndLeavesNibbleSelectLow) {
  RecordingPlatform p;
  p.state().signalShadow = kIdleSignalLatch;
  ReadDeviceByte(p.ctx);
  // 0x85 is the idle 0x81 with nibbleSelect (0x04) raised. The latch takes the new byte only when
  // its clock pulses, so each status read must come after a complete pulse. The second pulse
  // starts from 0x0E because the first left the control register there.
  EXPECT_EQ(p.port.Log(),
            "w 378 85\n"
            "r 37a 0c\nw 37a 0e\nr 37a 0e\nw 37a 0c\nr 37a 0c\nw 37a 0e\n"
            "r 379 78\n"
            "w 378 81\n"
            "r 37a 0e\nw 37a 0e\nr 37a 0e\nw 37a 0c\nr 37a 0c\nw 37a 0e\n"
            "r 379 78\n");
  EXPECT_EQ(p.state().signalShadow, kIdleSignalLatch);
}

TEST(ReadDeviceByte, AndClockAddressUseTheStatedNumberOfAccesses) {
  RecordingPlatform p;
  ReadDeviceByte(p.ctx);
  EXPECT_EQ(p.port.Values(Kind::WriteData).size(), 2u);
  EXPECT_EQ(p.port.Values(Kind::ReadControl).size(), 6u);
  EXPECT_EQ(p.port.Values(Kind::WriteControl).size(), 6u);
  EXPECT_EQ(p.port.Values(Kind::ReadStatus).size(), 2u);
  p.port.Clear();
  ClockAddress(p.ctx);
  EXPECT_EQ(p.port.Values(Kind::WriteData).size(), 3u);
  // Each latch write costs 7 accesses: one data write, three control reads and three control
  // writes. ClockAddress makes three of them, hence 21; ReadDeviceByte makes two and adds two
  // status reads.
  EXPECT_EQ(p.port.RegisterAccesses(), 21u);
}

TEST(PulseLatchClock, WritesThreeStepsKeepingTheOtherBits) {
  struct Case {
    Latch latch;
    uint8_t control;
    Values writes;
  };
  // The signal and socket clocks (bits 1 and 0) go set, clear, set, while the data clock (bit 2)
  // goes clear, set, clear. A PC parallel port inverts bits 0 and 1 at the connector but not bit
  // 2, so all three lines see low, high, low.
  const Case cases[] = {
      {Latch::Signal, 0x0C, {0x0E, 0x0C, 0x0E}},
      {Latch::Data, 0x0E, {0x0A, 0x0E, 0x0A}},
      {Latch::Socket, 0x0C, {0x0D, 0x0C, 0x0D}},
      {Latch::Signal, 0x24, {0x26, 0x24, 0x26}},  // bits 4..7 stay as read
      {Latch::Data, 0xC4, {0xC0, 0xC4, 0xC0}},
  };
  for (const Case& c : cases) {
    RecordingPlatform p;
    p.port.SetControl(c.control);
    PulseLatchClock(p.ctx, c.latch);
    EXPECT_EQ(p.port.Values(Kind::WriteControl), c.writes);
    // The register is read again before each of the three writes, not once for the whole pulse.
    EXPECT_EQ(p.port.Values(Kind::ReadControl).size(), 3u);
    EXPECT_TRUE(p.port.Values(Kind::WriteData).empty());
  }
}

TEST(SetProgrammerEnable, ClearsBitThreeForOnAndWaits) {
  struct Case {
    bool on;
    uint8_t control, written;
  };
  // Bit 3 works the other way round: clear means on. The last case is on already, and the write
  // and the 50 ms wait still happen.
  const Case cases[] = {{true, 0x0E, 0x06}, {false, 0x06, 0x0E}, {true, 0x04, 0x04}};
  for (const Case& c : cases) {
    RecordingPlatform p;
    p.port.SetControl(c.control);
    SetProgrammerEnable(p.ctx, c.on);
    EXPECT_EQ(p.port.Values(Kind::WriteControl), Values{c.written});
    EXPECT_EQ(p.port.Values(Kind::WaitMs), Values{50});
    // The wait has to follow the write, since it gives the programmer time after the switch.
    EXPECT_EQ(p.port.Events().back().kind, Kind::WaitMs);
  }
}

// Which latch a line setter wrote: the control bit its pulse toggled.
uint8_t ClockedBit(const RecordingPort& port) {
  Values writes = port.Values(Kind::WriteControl);
  // The first two writes of a pulse differ only in the clock bit: 0x0E ^ 0x0C gives 0x02, the
  // signal clock. Anything but exactly three control writes is not a single pulse and gives 0,
  // which matches no case.
  return writes.size() == 3 ? static_cast<uint8_t>(writes[0] ^ writes[1]) : 0;
}

TEST(LineSetters, ChangeOneShadowBitWriteItWholeAndWaitWhereNeeded) {
  struct Case {
    const char* name;
    std::function<void(Context&)> call;
    uint8_t signalBefore, socketBefore;
    uint8_t signalAfter, socketAfter;
    uint8_t clocked;
    Values waits;
  };
  const Case cases[] = {
      {"program 0", [](Context& c) { SetProgramLine(c, 0); }, 0x81, 0, 0x80, 0, 0x02, {}},
      {"program 1", [](Context& c) { SetProgramLine(c, 1); }, 0x80, 0, 0x81, 0, 0x02, {}},
      {"program 7", [](Context& c) { SetProgramLine(c, 7); }, 0x00, 0, 0x01, 0, 0x02, {}},
      {"spare 0", [](Context& c) { SetSpareSignal(c, 0); }, 0x89, 0, 0x81, 0, 0x02, {}},
      {"vpp on", [](Context& c) { SetVpp(c, true); }, 0x81, 0, 0xC1, 0, 0x02, {}},
      {"vpp off", [](Context& c) { SetVpp(c, false); }, 0xC1, 0, 0x81, 0, 0x02, {}},
      {"6V", [](Context& c) { SelectVcc6V(c, Supply::SixVolts); }, 0x81, 0, 0x01, 0, 0x02, {}},
      {"5V", [](Context& c) { SelectVcc6V(c, Supply::FiveVolts); }, 0x01, 0, 0x81, 0, 0x02, {}},
      {"write on", [](Context& c) { SetWriteMode(c, true); }, 0, 0x28, 0, 0x38, 0x01, {}},
      {"write off", [](Context& c) { SetWriteMode(c, false); }, 0, 0x38, 0, 0x28, 0x01, {}},
      {"line 0", [](Context& c) { SetSocketLine(c, 0, true); }, 0, 0, 0, 0x01, 0x01, {50}},
      {"line 1", [](Context& c) { SetSocketLine(c, 1, true); }, 0, 0, 0, 0x02, 0x01, {50}},
      {"line 2", [](Context& c) { SetSocketLine(c, 2, true); }, 0, 0, 0, 0x04, 0x01, {50}},
      {"line 3 off", [](Context& c) { SetSocketLine(c, 3, false); }, 0, 0x0F, 0, 0x07, 0x01,
       {50}},
      {"line 5", [](Context& c) { SetSocketLine(c, 5, true); }, 0, 0, 0, 0x20, 0x01, {}},
      {"line 6", [](Context& c) { SetSocketLine(c, 6, true); }, 0, 0, 0, 0x40, 0x01, {}},
      {"line 7", [](Context& c) { SetSocketLine(c, 7, true); }, 0, 0, 0, 0x80, 0x01, {}},
  };
  for (const Case& c : cases) {
    RecordingPlatform p;
    p.state().signalShadow = c.signalBefore;
    p.state().socketShadow = c.socketBefore;
    c.call(p.ctx);
    EXPECT_EQ(p.state().signalShadow, c.signalAfter) << c.name;
    EXPECT_EQ(p.state().socketShadow, c.socketAfter) << c.name;
    // The clocked bit tells which latch was meant, and its whole shadow must be the one byte put
    // on the data register.
    uint8_t latch = c.clocked == ControlBit::SignalClock ? c.signalAfter : c.socketAfter;
    EXPECT_EQ(p.port.Values(Kind::WriteData), Values{latch}) << c.name;
    EXPECT_EQ(ClockedBit(p.port), c.clocked) << c.name;
    EXPECT_EQ(p.port.Values(Kind::WaitMs), c.waits) << c.name;
    if (!c.waits.empty()) {
      EXPECT_EQ(p.port.Events().back().kind, Kind::WaitMs) << c.name;
    }
  }
}

TEST(SetSocketLine, WritesNothingForLineFourOrOutOfRange) {
  for (int line : {4, -1, 8}) {
    RecordingPlatform p;
    SetSocketLine(p.ctx, line, true);
    EXPECT_TRUE(p.port.Events().empty()) << line;
    EXPECT_EQ(p.state().socketShadow, 0);
  }
}

TEST(AddressCounter, ClockAndResetPulseTheirBits) {
  RecordingPlatform p;
  p.state().signalShadow = kIdleSignalLatch;
  ClockAddress(p.ctx);
  // The clock line is bit 0x20. It is written low first, so the rise to 0xA1 is a real edge even
  // if the line had been left high.
  EXPECT_EQ(p.port.Values(Kind::WriteData), (Values{0x81, 0xA1, 0x81}));
  p.port.Clear();
  ResetAddressCounter(p.ctx);
  // The counter reset line is bit 0x10, raised and then lowered. The other idle bits stay in both
  // writes.
  EXPECT_EQ(p.port.Values(Kind::WriteData), (Values{0x91, 0x81}));
  EXPECT_EQ(p.state().signalShadow, kIdleSignalLatch);
}

TEST(WriteDataLatch, PutsTheValueOnTheDataRegisterThenClocks) {
  RecordingPlatform p;
  WriteDataLatch(p.ctx, 0x5A);
  // The latches share the data register, so the byte must be there before the clock moves. The
  // data latch has no shadow, and the other two shadows must not change.
  EXPECT_EQ(p.port.Log(), "w 378 5a\nr 37a 0c\nw 37a 08\nr 37a 08\nw 37a 0c\nr 37a 0c\nw 37a 08\n");
  EXPECT_EQ(p.state().signalShadow, 0);
  EXPECT_EQ(p.state().socketShadow, 0);
}

TEST(ResetProgrammer, FromZeroShadowsReachesTheIdleState) {
  RecordingPlatform p;
  ResetProgrammer(p.ctx);
  EXPECT_EQ(p.state().signalShadow, 0x81);
  EXPECT_EQ(p.state().socketShadow, 0x00);
  // 5 V, Vpp off, counter reset 1 and 0, spare 0, write mode 0, program line 1, socket
  // line 0, then the data latch.
  EXPECT_EQ(p.port.Values(Kind::WriteData),
            (Values{0x80, 0x80, 0x90, 0x80, 0x80, 0x00, 0x81, 0x00, 0x00}));
  EXPECT_EQ(p.port.Values(Kind::WaitMs), (Values{50, 50}));
  EXPECT_NE(p.port.Control() & ControlBit::ProgrammerOff, 0);
}

TEST(ResetProgrammer, KeepsTheSocketConfigurationButLineZeroAndWriteMode) {
  RecordingPlatform p;
  // The signal shadow goes from 0x7E to 0xFE (5 V), 0xBE (Vpp off), 0xAE (counter reset low), 0xA6
  // (spare low) and 0xA7 (program line high). The socket shadow loses 0x10 and 0x01, so 0xFF ends
  // as 0xEE.
  p.state().signalShadow = 0x7E;
  p.state().socketShadow = 0xFF;
  p.port.SetControl(0x04);
  ResetProgrammer(p.ctx);
  EXPECT_EQ(p.state().signalShadow, 0x81 | 0x02 | 0x04 | 0x20);  // bits never raised here
  EXPECT_EQ(p.state().socketShadow, 0xEE);
  // Clock lines as the last pulses left them, programmer disabled.
  EXPECT_EQ(p.port.Control(), 0x0B);
}

TEST(PortBase, IsReadAfreshAtEveryAccess) {
  RecordingPlatform p;
  p.state().signalShadow = 0x81;
  // This first call goes to the old base, so an address remembered from it would show in the log
  // below.
  SetVpp(p.ctx, false);
  p.state().portBase = 0x278;
  p.port.Clear();
  SetVpp(p.ctx, true);
  EXPECT_EQ(p.port.Log(),
            "w 278 c1\nr 27a 0e\nw 27a 0e\nr 27a 0e\nw 27a 0c\nr 27a 0c\nw 27a 0e\n");
}

TEST(CheckPort, GivesTheReasonAPortIsMissingAndTouchesNothing) {
  RecordingPlatform p;
  EXPECT_TRUE(CheckPort(p.ctx).available);
  p.port.missingReason = "no such port";
  const PortCheck check = CheckPort(p.ctx);
  EXPECT_FALSE(check.available);
  EXPECT_EQ(check.reason, "no such port");
  // The event list covers both calls, so neither the present nor the missing port had a register
  // read or written.
  EXPECT_TRUE(p.port.Events().empty());
  EXPECT_EQ(p.platform.tone.beeps, 0);
}

}  // namespace
