// Programming refuses a port too slow to time its pulse (as through a USB cable), after
// measuring it with accesses that move no line the programmer takes.
#include <gtest/gtest.h>

#include <memory>

#include "core/forwarding_port.h"
#include "operations/operation_frame.h"
#include "testing/recording_port.h"
#include "testing/test_platform.h"

namespace {

// Each register access takes the given time on the platform's virtual clock.
class SlowPort : public ForwardingPort {
 public:
  SlowPort(std::unique_ptr<PortIo> inner, VirtualClock*& clock, uint64_t us)
      : ForwardingPort(std::move(inner)), clock_(clock), us_(us) {}
  PortResult WriteData(uint16_t base, uint8_t value) override {
    clock_->AdvanceUs(us_);
    return ForwardingPort::WriteData(base, value);
  }
  PortRead ReadStatus(uint16_t base) override {
    clock_->AdvanceUs(us_);
    return ForwardingPort::ReadStatus(base);
  }

 private:
  VirtualClock*& clock_;
  uint64_t us_;
};

TEST(RequireFastPort, RefusesAPortTooSlowToTimeAPulse) {
  struct Case {
    uint64_t usPerAccess;
    uint16_t base;
    bool fast;
    const char* message;
  };
  const Case cases[] = {
      {2, 0x378, true, ""},                 // an on-board or PCIe port
      {40, 0xDC00, true, ""},               // the FUSE stand-in
      {250, 0x378, true, ""},
      {251, 0x378, false, "Port 378 too slow to program: 251 us an access."},
      {1000, 0xDC00, false, "Port dc00 too slow to program: 1000 us an access."},  // USB
  };
  for (const Case& c : cases) {
    VirtualClock* clock = nullptr;
    auto recording = std::make_unique<RecordingPort>();
    RecordingPort& seen = *recording;
    TestPlatform t(nullptr, std::make_unique<SlowPort>(std::move(recording), clock,
                                                       c.usPerAccess));
    clock = &t.clock;
    t.StartUpState();
    t.state.portBase = c.base;
    EXPECT_EQ(RequireFastPort(t.ctx), c.fast) << c.usPerAccess;
    EXPECT_EQ(t.state.lastMessage, c.message);
    EXPECT_EQ(t.state.lastOutcome.what,
              c.fast ? OutcomeKind::None : OutcomeKind::PortNotAvailable);
    // Only data-register writes of the idle 0: no control line moves.
    EXPECT_TRUE(seen.Values(PortEvent::Kind::WriteControl).empty());
    for (int32_t value : seen.Values(PortEvent::Kind::WriteData)) EXPECT_EQ(value, 0);
  }
}

TEST(PortName, NamesTheDeviceWhenOneWasGiven) {
  ProgramState s;
  s.portBase = 0xDC00;
  EXPECT_EQ(PortName(s), "dc00");
  s.portBase = 0x278;
  EXPECT_EQ(PortName(s), "278");
  s.portDevice = "/dev/parport1";
  EXPECT_EQ(PortName(s), "/dev/parport1");
}

}  // namespace
