// The operation frame: refusals, progress, the address walk and its stop test, over
// the simulated programmer.
#include "operations/operation_frame.h"

#include <gtest/gtest.h>

#include "buffer/data_buffer.h"
#include "hardware/recording_platform.h"
#include "operation_rig.h"
#include "operations/auto_program.h"
#include "operations/blank_check.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"
#include "linux/linux_signals.h"
#include "linux/process_signals.h"
#include "platform/letter_case.h"

namespace {

// Ties a device address to the place in the buffer that the walk gave for it. The defaulted
// comparison checks all three fields, so a right address with a wrong position still fails.
struct Worked {
  int32_t address;
  int block;
  int offset;
  bool operator==(const Worked&) const = default;
};

// Walks the rig's range with a work that notes every worked address and passes.
WalkOutcome NoteWalk(OperationRig& rig, std::vector<Worked>& worked) {
  // Returning true tells the walk to go on, so a walk noted this way ends early only through a
  // stop and not through a failed byte.
  return WalkAddresses(rig.ctx(), [&](int32_t address, BufferPosition position) {
    worked.push_back({address, position.block, position.offset});
    return true;
  });
}

TEST(RequirePort, RefusesAMissingPortWithItsReason) {
  struct Case {
    uint16_t base;
    std::string reason, message;
  };
  // The base address is printed in lower-case hexadecimal without a prefix, and the reason is
  // passed on word for word.
  const Case cases[] = {
      {0x378, "no such port", "Port 378 not available: no such port."},
      {0x3BC, "permission denied (group lp)",
       "Port 3bc not available: permission denied (group lp)."},
  };
  for (const Case& c : cases) {
    RecordingPlatform p;
    p.state().portBase = c.base;
    p.port.missingReason = c.reason;
    EXPECT_FALSE(RequirePort(p.ctx));
    EXPECT_EQ(p.state().lastMessage, c.message);
    EXPECT_EQ(p.platform.tone.beeps, 1);
    // The refusal comes from the port's stated reason alone, with no access to the port.
    EXPECT_TRUE(p.port.Events().empty());
  }
}

TEST(RequirePort, PassesAPresentPortSilently) {
  RecordingPlatform p;
  // A message set beforehand shows that a pass leaves the existing text in place.
  p.state().lastMessage = "kept";
  EXPECT_TRUE(RequirePort(p.ctx));
  EXPECT_EQ(p.state().lastMessage, "kept");
  EXPECT_EQ(p.platform.tone.beeps, 0);
}

TEST(RequireDevice, RefusesWithoutADeviceType) {
  OperationRig rig;
  // Index 0 stands for no device type selected.
  rig.state().deviceIndex = 0;
  EXPECT_FALSE(RequireDevice(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "No device type selected.");
  EXPECT_EQ(rig.beeps(), 1);
  EXPECT_TRUE(rig.trace->Events().empty());
}

TEST(RequireDevice, PassesSilentlyWithOne) {
  OperationRig rig;
  rig.state().lastMessage = "before";
  EXPECT_TRUE(RequireDevice(rig.ctx()));
  EXPECT_EQ(rig.state().lastMessage, "before");
  EXPECT_EQ(rig.beeps(), 0);
}

TEST(RequireBufferRange, TheWorkedRangeMustFitTheAllocatedBlocks) {
  struct Case {
    uint8_t lastBlock;
    int32_t start, end;
    bool fits;
  };
  // A block is 8192 bytes, so a last block of 31 gives 0x40000 bytes. It is the length of the
  // range that has to fit, not its end address: 0x40000 to 0x7FFFF is exactly 0x40000 bytes and
  // fits, while 0x3FFFF to 0x7FFFF is one byte more and does not.
  const Case cases[] = {
      {63, 0, 0x7FFFF, true},          {31, 0, 0x3FFFF, true},
      {31, 0, 0x40000, false},         {31, 0, 0x7FFFF, false},
      {31, 0x40000, 0x7FFFF, true},    {31, 0x3FFFF, 0x7FFFF, false},
      {0, 0, 0x1FFF, true},            {0, 0, 0x2000, false},
      {63, 0x10, 0x0F, true},  // an empty range needs nothing
  };
  for (const Case& c : cases) {
    OperationRig rig;
    // The last block is set before the allocation, which receives nothing but the state and so has
    // to find the size there.
    rig.state().lastBlock = c.lastBlock;
    AllocateBuffer(rig.state());
    rig.state().startAddress = c.start;
    rig.state().endAddress = c.end;
    EXPECT_EQ(RequireBufferRange(rig.ctx()), c.fits) << c.start << ".." << c.end;
    EXPECT_EQ(rig.state().lastMessage, c.fits ? "" : "Range exceeds memory buffer.");
    EXPECT_EQ(rig.beeps(), c.fits ? 0 : 1);
  }
}

TEST(RequireBufferRange, CountsOnlyBlocksThatExist) {
  TestPlatform t;  // no buffer allocated at all
  // The range is a single byte, the smallest that needs any buffer, so the refusal is due to the
  // missing blocks and not to the length.
  t.state.endAddress = 0;
  EXPECT_FALSE(RequireBufferRange(t.ctx));
  EXPECT_EQ(t.state.lastMessage, "Range exceeds memory buffer.");
}

TEST(ShowProgress, EveryTenthCallFromTheNinthAddress) {
  OperationRig rig;
  // The calls numbered 10, 20 and 30 carry addresses 9, 19 and 29, shown in hexadecimal as 000009,
  // 000013 and 00001d. Between them the earlier figure stays on the screen.
  for (int32_t address = 0; address < 30; ++address) {
    ShowProgress(rig.ctx(), address);
    std::string shown = rig.platform->Text(48, 16, 6);
    if (address < 9) EXPECT_EQ(shown, "      ") << address;
    else if (address < 19) EXPECT_EQ(shown, "000009") << address;
    else if (address < 29) EXPECT_EQ(shown, "000013") << address;
    else EXPECT_EQ(shown, "00001d");
  }
}

TEST(AddressWalk, PartialRangeIsClockedThroughAndWorkedFromBufferIndexZero) {
  OperationRig rig;
  rig.state().startAddress = 0x100;
  rig.state().endAddress = 0x1FF;
  std::vector<Worked> worked;
  WalkOutcome outcome = NoteWalk(rig, worked);
  EXPECT_EQ(outcome.end, WalkEnd::Complete);
  EXPECT_EQ(outcome.address, 0x1FF);
  ASSERT_EQ(worked.size(), 0x100u);
  // The buffer position counts from the start address: 0x100 is at offset 0 and 0x1FF at offset
  // 0xFF.
  EXPECT_EQ(worked.front(), (Worked{0x100, 0, 0}));
  EXPECT_EQ(worked.back(), (Worked{0x1FF, 0, 0xFF}));
  EXPECT_EQ(rig.sim->Counter(), 0x200u);  // every address clocked, worked or not
  EXPECT_EQ(rig.keys().KeyPressedCalls(), 0x100);  // one key test per worked address
}

TEST(AddressWalk, A512KiBWalkEndsAtBlock63Offset8191) {
  OperationRig rig(std::vector<uint8_t>(524288, 0xFF));
  // Recording is switched off because more than half a million addresses would otherwise leave
  // several trace events each.
  rig.trace->recording = false;
  ASSERT_EQ(rig.state().endAddress, 0x7FFFF);
  std::vector<Worked> worked;
  NoteWalk(rig, worked);
  ASSERT_EQ(worked.size(), 524288u);
  // The block is the buffer index divided by 8192 and the offset is the remainder. Index 8191 is
  // the last byte of block 0, 8192 the first of block 1, and 0x7FFFF the last of block 63.
  EXPECT_EQ(worked[8191], (Worked{8191, 0, 8191}));
  EXPECT_EQ(worked[8192], (Worked{8192, 1, 0}));
  EXPECT_EQ(worked.back(), (Worked{0x7FFFF, 63, 8191}));
  EXPECT_EQ(rig.sim->Counter(), 0x80000u);
}

TEST(AddressWalk, ProgressShowsFirstAtAddressNine) {
  struct Case {
    int32_t end;
    const char* shown;
  };
  // The ends sit on both sides of each update: 8 is one address short of the first and 9 reaches
  // it, 18 is one short of the second and 19 reaches it.
  const Case cases[] = {{8, "      "}, {9, "000009"}, {18, "000009"}, {19, "000013"}};
  for (const Case& c : cases) {
    OperationRig rig;
    rig.state().endAddress = c.end;
    std::vector<Worked> worked;
    NoteWalk(rig, worked);
    EXPECT_EQ(rig.platform->Text(48, 16, 6), c.shown) << c.end;
  }
}

TEST(AddressWalk, ProgressCountsUnworkedAddressesToo) {
  OperationRig rig;
  rig.state().startAddress = 0x20;
  rig.state().endAddress = 0x20;
  std::vector<Worked> worked;
  NoteWalk(rig, worked);
  // Only address 0x20 is worked, but the walk passes 33 addresses to get there, so the 30th, 0x1d,
  // is the last one shown.
  EXPECT_EQ(rig.platform->Text(48, 16, 6), "00001d");
}

TEST(AddressWalk, AKeyOtherThanEscIsConsumedWithoutStopping) {
  OperationRig rig;
  rig.state().endAddress = 0x1F;
  // The key arrives after three key tests, in the middle of the walk, and all 0x20 addresses are
  // still worked.
  rig.keys().HoldNextFor(3);
  rig.keys().Type("x");
  std::vector<Worked> worked;
  EXPECT_EQ(NoteWalk(rig, worked).end, WalkEnd::Complete);
  EXPECT_EQ(worked.size(), 0x20u);
  EXPECT_EQ(rig.keys().Pending(), 0u);
  EXPECT_FALSE(rig.keys().Exhausted());
}

TEST(AddressWalk, AnExtendedKeyIsTakenWholeEvenWhenItsSecondCodeIsEsc) {
  OperationRig rig;
  rig.state().endAddress = 0x1F;
  // If the walk took only the first code of the key, the next key test would find the second one,
  // Esc, and stop.
  rig.keys().PressExtended(KeyCode::Esc);
  std::vector<Worked> worked;
  EXPECT_EQ(NoteWalk(rig, worked).end, WalkEnd::Complete);
  EXPECT_EQ(rig.keys().Pending(), 0u);
}

TEST(AddressWalk, TwoKeysAndEscTypedAheadStopAtTheThirdWorkedAddress) {
  OperationRig rig;
  rig.state().startAddress = 0x10;
  rig.state().endAddress = 0xFF;
  // The walk takes one key at each worked address: "a" at 0x10, "b" at 0x11 and Esc at 0x12.
  rig.keys().Type("ab\x1b");
  std::vector<Worked> worked;
  WalkOutcome outcome = NoteWalk(rig, worked);
  EXPECT_EQ(outcome.end, WalkEnd::Stopped);
  EXPECT_EQ(outcome.address, 0x12);
  EXPECT_EQ(worked.size(), 3u);
  // The counter has been clocked once for each address from 0 to 0x11, so it still stands on the
  // byte that was worked last.
  EXPECT_EQ(rig.sim->Counter(), 0x12u);  // the stopping address is not clocked on
}

// A request to end the program on the way to the start address stops the walk at once,
// with nothing worked and the counter not clocked on: the clock-up of a large device
// would otherwise hold a quit signal for seconds.
TEST(AddressWalk, AQuitRequestOnTheWayToTheStartStopsThere) {
  OperationRig rig;
  rig.state().startAddress = 0x05;
  rig.state().endAddress = 0xFF;
  rig.keys().RequestQuit();
  std::vector<Worked> worked;
  WalkOutcome outcome = NoteWalk(rig, worked);
  EXPECT_EQ(outcome.end, WalkEnd::Stopped);
  EXPECT_EQ(outcome.address, 0x00);
  EXPECT_TRUE(worked.empty());
  EXPECT_EQ(rig.sim->Counter(), 0x00u);
}

// Among the worked addresses a quit request stops the walk after the byte under way.
TEST(AddressWalk, AQuitRequestAmongWorkedAddressesStopsAfterTheByteUnderWay) {
  // One walk works from address 0 and the other first clocks up to 5. Both stop at 7, after 8 and
  // 3 worked bytes.
  for (int32_t start : {0x00, 0x05}) {
    OperationRig rig;
    rig.state().startAddress = start;
    rig.state().endAddress = 0xFF;
    std::vector<int32_t> worked;
    WalkOutcome outcome = WalkAddresses(rig.ctx(), [&](int32_t address, BufferPosition) {
      worked.push_back(address);
      // The request is made from inside the work on a byte, and that byte still counts as worked
      // before the walk stops.
      if (address == 0x07) rig.keys().RequestQuit();
      return true;
    });
    EXPECT_EQ(outcome.end, WalkEnd::Stopped) << start;
    EXPECT_EQ(outcome.address, 0x07) << start;
    EXPECT_EQ(worked.size(), static_cast<size_t>(0x08 - start)) << start;
  }
}

TEST(AddressWalk, AByteThatEndsTheOperationGetsNoStopTest) {
  OperationRig rig;
  rig.state().endAddress = 0xFF;
  rig.keys().Type("\x1b");
  // The work fails at address 0 with Esc already waiting. The failure decides the outcome, and the
  // key stays in the keyboard for whatever reads it next.
  WalkOutcome outcome = WalkAddresses(rig.ctx(), [](int32_t address, BufferPosition) {
    return address != 0;
  });
  EXPECT_EQ(outcome.end, WalkEnd::Failed);
  EXPECT_EQ(outcome.address, 0);
  EXPECT_EQ(rig.keys().KeyPressedCalls(), 0);
  EXPECT_EQ(rig.keys().Pending(), 1u);
}

TEST(AddressWalk, AnEndBelowZeroTakesNoStep) {
  OperationRig rig;
  // A walk without a step still ends as complete, so callers cannot take that outcome as proof
  // that a byte was worked.
  rig.state().endAddress = -1;
  std::vector<Worked> worked;
  EXPECT_EQ(NoteWalk(rig, worked).end, WalkEnd::Complete);
  EXPECT_TRUE(worked.empty());
  EXPECT_TRUE(rig.trace->Events().empty());
}

TEST(ReadAnswerKey, UpCasesAndTakesAnExtendedKeyWhole) {
  TestPlatform t;
  t.keyboard.Type("y");
  t.keyboard.PressExtended(ExtendedKey::F10);
  t.keyboard.Type("s");
  EXPECT_EQ(ReadAnswerKey(t.ctx), 'Y');
  // An extended key gives 0, which matches no letter answer. Its second code is consumed with it;
  // otherwise the next read would return that code and not the S.
  EXPECT_EQ(ReadAnswerKey(t.ctx), 0);
  EXPECT_EQ(ReadAnswerKey(t.ctx), 'S');
}

// Every operation tells the clock that it starts before it touches the programmer, that
// it is between bytes at every address of its walk, and that it ends, once each.
TEST(OperationPoints, EachOperationStartsIsBetweenBytesAtEveryAddressAndEnds) {
  struct Case {
    const char* name;
    void (*run)(Context&);
    int operations;
  };
  // The automatic run counts as three operations, since each of its steps starts and ends as an
  // operation of its own.
  const Case cases[] = {
      {"blank check", [](Context& ctx) { BlankCheck(ctx); }, 1},
      {"read", [](Context& ctx) { ReadDevice(ctx); }, 1},
      {"verify", [](Context& ctx) { VerifyDevice(ctx, VerifyMode::Verify); }, 1},
      {"program", [](Context& ctx) { ProgramDevice(ctx, ProgramMode::Unattended); }, 1},
      {"auto program", [](Context& ctx) { AutoProgram(ctx); }, 3},
  };
  for (const Case& c : cases) {
    OperationRig rig;
    rig.state().startAddress = 0x10;
    rig.state().endAddress = 0x2F;
    // A buffer of 0xFF asks for no 0 bits, so an erased chip already matches it.
    for (int32_t p = 0; p < 0x20; ++p) rig.Buffer(p) = 0xFF;
    // The answer is queued for every case, though only the read asks a question here.
    rig.Answers("y");
    c.run(rig.ctx());
    const VirtualClock& clock = rig.platform->clock;
    EXPECT_EQ(clock.operationStarts, c.operations) << c.name;
    EXPECT_EQ(clock.operationEnds, c.operations) << c.name;
    // The walk covers the unworked addresses as well: 0 to 0x2F is 0x30 addresses, of which 0x20
    // are worked. The automatic run makes three such walks, 0x90 in all.
    EXPECT_EQ(clock.betweenBytes, 0x30 * c.operations) << c.name;
  }
}

// The rig's context with the process's own signals, so that the stop hold is the
// process's signal mask.
struct ProcessSignalsRig {
  // The members are initialized in the order they are declared, and each later one is built from
  // earlier ones: the signals from the flag, the context from the rig's context and the signals.
  // Moving a member up would use another before it is ready.
  OperationRig rig;
  volatile std::sig_atomic_t noQuit = 0;
  LinuxSignals signals{noQuit};
  Context& c = rig.ctx();
  Context ctx{c.state, c.console, c.keyboard, c.clock, c.ticks,  c.tone,
              c.memory, c.files,  c.port,     signals, c.questions};
};

// From its set-up to its end an operation holds job-control stops, so the process is
// never stopped in the middle of a byte; at its end the port's records are written out.
TEST(OperationFrame, HoldsStopsFromSetUpToFinishAndWritesTheRecordsOutAtTheEnd) {
  ProcessSignalsRig p;
  OperationRig& rig = p.rig;
  rig.state().endAddress = 3;
  // Asserted first, because a process that already held its stops would make the checks below pass
  // without the set-up doing anything.
  ASSERT_FALSE(StopsHeld());
  SetUpProgrammer(p.ctx, {});
  EXPECT_TRUE(StopsHeld());
  bool heldThroughout = true;
  WalkAddresses(p.ctx, [&](int32_t, BufferPosition) {
    // The flag stays false once a single byte finds the stops not held, so one expectation after
    // the walk covers every worked byte.
    heldThroughout = heldThroughout && StopsHeld();
    return true;
  });
  EXPECT_TRUE(heldThroughout);
  // The records are still unwritten when the walk is done; finishing the operation is what writes
  // them out.
  EXPECT_EQ(rig.trace->flushes, 0);
  FinishOperation(p.ctx, OutcomeKind::Done, "done", 3, EndBeep::Quiet);
  EXPECT_FALSE(StopsHeld());
  EXPECT_EQ(rig.trace->flushes, 1);
}

TEST(OperationFrame, EveryOperationLetsStopsThroughAgainWhenItEnds) {
  struct Case {
    const char* name;
    void (*run)(ProcessSignalsRig&);
  };
  // The read asks before it starts, so it alone needs an answer queued on the rig. Each case gets
  // a new rig, so the flush count below belongs to that operation.
  const Case cases[] = {
      {"blank check", [](ProcessSignalsRig& p) { BlankCheck(p.ctx); }},
      {"read", [](ProcessSignalsRig& p) { p.rig.Answers("Y"); ReadDevice(p.ctx); }},
      {"verify", [](ProcessSignalsRig& p) { VerifyDevice(p.ctx, VerifyMode::Verify); }},
      {"program", [](ProcessSignalsRig& p) { ProgramDevice(p.ctx, ProgramMode::Unattended); }},
  };
  for (const Case& c : cases) {
    ProcessSignalsRig p;
    OperationRig& rig = p.rig;
    rig.state().endAddress = 0x0F;
    rig.trace->recording = false;
    c.run(p);
    EXPECT_FALSE(StopsHeld()) << c.name;
    EXPECT_GE(rig.trace->flushes, 1) << c.name;
  }
}

}  // namespace
