// The stop test of a walk with the terminal keyboard: keys typed ahead are taken one
// per worked address in the order typed, an Esc held back alone is decided where it is
// seen, and an Esc typed while the walk clocks towards startAddress stops it at the
// first worked address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operation_rig.h"
#include "operations/blank_check.h"
#include "operations/operation_frame.h"
#include "platform/recording_terminal.h"
#include "platform/terminal_keyboard.h"

namespace {

// Time that passes with the programmer's work (500 us a port access, so every worked
// address takes more than the keyboard's millisecond between looks) and with the
// keyboard's own waits. Bytes are typed once the walk has reached an address.
class WalkInput : public KeyInput, public Clock {
 public:
  explicit WalkInput(OperationRig& rig) : rig_(rig) {}
  void TypeAt(uint32_t address, std::string bytes) { typed_.push_back({address, bytes}); }

  int ReadAvailable(uint8_t* into, int size) override {
    int count = 0;
    for (auto& typing : typed_) {
      if (rig_.sim->Counter() < typing.address) continue;
      while (!typing.bytes.empty() && count < size) {
        into[count++] = static_cast<uint8_t>(typing.bytes.front());
        typing.bytes.erase(0, 1);
      }
    }
    return count;
  }
  void Wait(int timeoutMs) override { waitedUs_ += static_cast<uint64_t>(timeoutMs) * 1000; }
  void DelayMs(int ms) override { Wait(ms); }
  uint64_t NowMs() override { return NowNs() / 1000000; }
  uint64_t NowNs() override { return (rig_.trace->Events().size() * 500 + waitedUs_) * 1000; }

 private:
  struct Typing {
    uint32_t address;
    std::string bytes;
  };
  OperationRig& rig_;
  std::vector<Typing> typed_;
  uint64_t waitedUs_ = 0;
};

struct StopRig {
  OperationRig rig;
  WalkInput input{rig};
  RecordingTerminal terminal;
  TerminalRenderer renderer{rig.platform->console, terminal};
  volatile std::sig_atomic_t quitFlag = 0;
  TerminalKeyboard keyboard{input, renderer, input, quitFlag};
  Context ctx{rig.state(), rig.platform->console, keyboard, input, rig.platform->clock,
              rig.platform->tone, rig.platform->memory, *rig.platform->files,
              *rig.platform->port, rig.platform->signals, rig.platform->questions};
};

WalkOutcome Walk(StopRig& s) {
  return WalkAddresses(s.ctx, [](int32_t, BufferPosition) { return true; });
}

// The main menu's key comes first ("b" for the blank check), then what was typed
// behind it before the walk began.
TEST(StopKeys, TypedAheadKeysAreTakenOnePerWorkedAddress) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t startAddress;
    WalkEnd end;
    int32_t address;
  };
  const Case cases[] = {
      {"B Esc", "b\x1b", 0, WalkEnd::Stopped, 0},
      {"B x Esc", "bx\x1b", 0, WalkEnd::Stopped, 1},
      {"B x y Esc", "bxy\x1b", 0, WalkEnd::Stopped, 2},
      {"B Esc Esc", "b\x1b\x1b", 0, WalkEnd::Stopped, 0},
      {"B Down Esc", "b\x1b[B\x1b", 0, WalkEnd::Stopped, 1},
      {"B Alt-x is no Esc", "b\x1bx", 0, WalkEnd::Complete, 0xFF},
      {"B x Esc from 0x10", "bx\x1b", 0x10, WalkEnd::Stopped, 0x11},
  };
  for (const Case& c : cases) {
    StopRig s;
    s.rig.state().startAddress = c.startAddress;
    s.rig.state().endAddress = 0xFF;
    s.input.TypeAt(0, c.bytes);
    ASSERT_EQ(s.keyboard.ReadKey(), Key{'b'}) << c.name;
    WalkOutcome outcome = Walk(s);
    EXPECT_EQ(outcome.end, c.end) << c.name;
    EXPECT_EQ(outcome.address, c.address) << c.name;
    EXPECT_FALSE(s.keyboard.KeyPressed()) << c.name << ": a key left for the main menu";
  }
}

// Two worked addresses after a long approach: far fewer than an Esc time of walking.
TEST(StopKeys, AnEscTypedDuringTheApproachStopsAtTheFirstWorkedAddress) {
  StopRig s;
  s.rig.state().startAddress = 0x100;
  s.rig.state().endAddress = 0x101;
  s.input.TypeAt(0x80, "\x1b");
  WalkOutcome outcome = Walk(s);
  EXPECT_EQ(outcome.end, WalkEnd::Stopped);
  EXPECT_EQ(outcome.address, 0x100);
  EXPECT_FALSE(s.keyboard.KeyPressed());
}

// Typed at the last worked address: decided there, it stops the blank check with its
// Esc message instead of reaching the main menu.
TEST(StopKeys, ALoneEscAtTheLastWorkedAddressStopsTheOperation) {
  StopRig s;
  s.rig.state().endAddress = 0x1F;
  s.input.TypeAt(0x1F, "\x1b");
  EXPECT_FALSE(BlankCheck(s.ctx));
  EXPECT_EQ(s.rig.state().lastMessage, "Device is blank up to Last Address.");
  EXPECT_EQ(s.rig.state().lastAddress, 0x1F);
  EXPECT_FALSE(s.keyboard.KeyPressed());
}

TEST(StopKeys, AnEscTypedDuringTheWalkStopsAtTheNextWorkedAddress) {
  StopRig s;
  s.rig.state().endAddress = 0x1FF;
  s.input.TypeAt(0x40, "\x1b");
  WalkOutcome outcome = Walk(s);
  EXPECT_EQ(outcome.end, WalkEnd::Stopped);
  EXPECT_EQ(outcome.address, 0x40);
}

}  // namespace
