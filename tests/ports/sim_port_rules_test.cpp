// The simulated programmer's rules: wrong sequences through the real latch layer are
// each flagged and leave the cell as the hardware would; the right ones flag nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/sim_platform.h"
#include "support/mutant_port.h"

namespace {

// Runs sequences of the hardware layer's calls against a simulated programmer, then compares the
// violations it recorded, the byte at address 0 and sometimes the byte read. Two helpers hold the
// correct sequences, one for programming and one for a blank check; tables of lambdas hold the
// wrong or borderline ones. A new SimPlatform is built for every case, so latches, credited time
// and recorded violations never carry over. Expected violations are matched by a piece of their
// text, and the whole list is printed when a check fails.
constexpr uint8_t kData = 0x12;

SimSettings Settings(int vccVolts) {
  SimSettings settings;
  settings.vccVolts = vccVolts;
  return settings;
}

// The set-up of a programming run and one byte at address 0, as the program does it,
// ending with the read socket and the idle state. Returns the byte read back.
int ProgramAtZero(SimPlatform& p, bool sixVolts) {
  // The reset comes first so that the run starts from known latches; the supply is chosen after it
  // and before the programmer is enabled.
  ResetProgrammer(p.ctx);
  if (sixVolts) SelectVcc6V(p.ctx, Supply::SixVolts);
  SetProgrammerEnable(p.ctx, true);
  SetWriteMode(p.ctx, false);
  SetSpareSignal(p.ctx, 0);
  ConfigureProgramSocket(p.ctx);
  p.ProgramHere(kData, 1);
  // Read while the program pattern is still on the socket: this is a read-back, which the rules
  // allow because the data latch took the byte after the socket was written.
  int read = ReadDeviceByte(p.ctx);
  ConfigureReadSocket(p.ctx);
  ResetProgrammer(p.ctx);
  return read;
}

int ProgramAtZeroSixVolts(SimPlatform& p) { return ProgramAtZero(p, true); }

// A blank check's set-up and the read of address 0.
int BlankCheckAtZero(SimPlatform& p) {
  // Unlike ProgramAtZero this does not reset at the end, so the programmer stays enabled. A caller
  // that goes on to CheckProgramEnd must call ResetProgrammer first.
  ResetProgrammer(p.ctx);
  SetProgrammerEnable(p.ctx, true);
  SetWriteMode(p.ctx, false);
  SetSpareSignal(p.ctx, 0);
  ConfigureReadSocket(p.ctx);
  return ReadDeviceByte(p.ctx);
}

std::string Lines(const SimPort& sim) {
  std::string all;
  for (const std::string& line : sim.Violations()) all += line + "\n";
  return all;
}

// Looks for a piece of text inside the listed violations, so a case passes even when its sequence
// breaks further rules as well. Tests that must exclude extra violations compare ViolationCount
// too.
bool Reports(const SimPort& sim, const std::string& piece) {
  for (const std::string& line : sim.Violations()) {
    if (line.find(piece) != std::string::npos) return true;
  }
  return false;
}

TEST(SimPortRules, TheProgramsOwnSequencesFlagNothing) {
  for (int sizeCode = kFirstSizeCode; sizeCode <= kLastSizeCode; ++sizeCode) {
    // Only the 6 V part is programmed with the supply raised; 0 and 5 are both programmed at 5 V.
    for (int vcc : {0, 5, 6}) {
      // The size code is the power of two of the chip's size: 13 gives 8192 bytes and 19 gives
      // 524288.
      SimPlatform p(std::vector<uint8_t>(size_t{1} << sizeCode, 0xFF), Settings(vcc));
      p.state().sizeCode = static_cast<uint8_t>(sizeCode);
      EXPECT_EQ(ProgramAtZero(p, vcc == 6), kData) << sizeCode << " " << vcc;
      // Run on the same platform straight after programming, so it also shows that the second
      // operation starts cleanly from the state the first one left, and that the byte reads back
      // through the read socket.
      EXPECT_EQ(BlankCheckAtZero(p), kData);
      EXPECT_EQ(p.sim.Chip()[0], kData);
      // Without this reset the blank check's enabled programmer would be reported by
      // CheckProgramEnd.
      ResetProgrammer(p.ctx);
      p.sim.CheckProgramEnd();
      EXPECT_EQ(p.sim.ViolationCount(), 0) << sizeCode << " " << vcc << "\n" << Lines(p.sim);
    }
  }
}

// One row of the table: the chip's size and supply, the byte at address 0 before and after, the
// sequence, and a piece of the violation it must cause. The other bytes of the chip start as FF.
struct WrongSequence {
  const char* name;
  uint8_t sizeCode;
  int vccVolts;
  uint8_t cellBefore;
  // A plain function pointer, so the lambdas in the table cannot capture and reach the simulator
  // through their argument.
  int (*run)(SimPlatform&);  // the byte read, or -1
  const char* flagged;
  uint8_t cellAfter;
  int read;  // what the hardware gives the read, or -1 when it is not checked
};

// Where a pulse is given, cellAfter separates two kinds of broken rule: FF when the pulse does not
// count, kData when timing or bus use was wrong but the cell still took the byte.
const WrongSequence kWrongSequences[] = {
    {"programming with no socket configuration", 13, 0, 0xFF,
     [](SimPlatform& p) {
       ResetProgrammer(p.ctx);
       SetProgrammerEnable(p.ctx, true);
       p.ProgramHere(kData, 1);
       return -1;
     },
     "pulse with socket lines 00 (8K program pattern 44)", 0xFF, -1},
    {"a 4 Mbit chip programmed with the read pattern", 19, 0, 0xFF,
     [](SimPlatform& p) {
       // StartOperation(false) sets the read pattern. This needs a size whose two patterns differ:
       // 08 against 88 here, while an 8K chip uses 44 for both.
       p.StartOperation(false);
       p.ProgramHere(kData, 1);
       return -1;
     },
     "pulse with socket lines 08 (512K program pattern 88)", 0xFF, -1},
    {"a 6 V part programmed at 5 V", 13, 6, 0xFF,
     [](SimPlatform& p) { return ProgramAtZero(p, false); }, "pulse at 5 V", 0xFF, 0xFF},
    {"a 5 V part programmed at 6 V", 13, 5, 0xFF,
     [](SimPlatform& p) { return ProgramAtZero(p, true); }, "pulse at 6 V", 0xFF, 0xFF},
    {"the address changed during a pulse", 13, 0, 0xFF,
     [](SimPlatform& p) {
       // The steps of a pulse are written out so that ClockAddress can fall between the program
       // line going low and going high. The pulse keeps its full delay, so its length is not what
       // spoils it.
       p.StartOperation(true);
       SetProgramLine(p.ctx, 1);
       WriteDataLatch(p.ctx, kData);
       SetVpp(p.ctx, true);
       SetWriteMode(p.ctx, true);
       SettleDelay(p.ctx);
       SetProgramLine(p.ctx, 0);
       ClockAddress(p.ctx);
       PulseDelay(p.ctx);
       SetProgramLine(p.ctx, 1);
       return -1;
     },
     "address changed during a pulse at 000000", 0xFF, -1},
    {"a zero-length pulse without settle waits", 13, 0, 0xFF,
     [](SimPlatform& p) {
       // No delay is called between the two edges, so no time is credited and the pulse measures
       // 0.000 us, however long the host really took.
       p.StartOperation(true);
       WriteDataLatch(p.ctx, kData);
       SetVpp(p.ctx, true);
       SetWriteMode(p.ctx, true);
       SetProgramLine(p.ctx, 0);
       SetProgramLine(p.ctx, 1);
       return -1;
     },
     "pulse of 0.000 us, shorter than 95 us", 0xFF, -1},
    {"socket lines written without their 50 ms waits", 13, 0, 0xFF,
     [](SimPlatform& p) {
       ResetProgrammer(p.ctx);
       SetProgrammerEnable(p.ctx, true);
       p.state().socketShadow = kProgramSocketPatterns[0];
       SetWriteMode(p.ctx, false);  // the whole pattern in one latch write, no wait
       p.ProgramHere(kData, 1);
       return -1;
     },
     "after socket lines 0..3 changed, within 50 ms", kData, -1},
    {"a read-back with write mode still on", 13, 0, 0xFF,
     [](SimPlatform& p) {
       p.StartOperation(true);
       p.ProgramHere(kData, 1);
       // Turned on again after programming has finished. The cell still drives the right byte, so
       // the read gives kData and the violation is the only sign of the mistake.
       SetWriteMode(p.ctx, true);
       return static_cast<int>(ReadDeviceByte(p.ctx));
     },
     "device read with write mode on", kData, kData},
    {"the data latch written after the voltages are on", 13, 0, 0xFF,
     [](SimPlatform& p) {
       p.StartOperation(true);
       SetProgramLine(p.ctx, 1);
       SetVpp(p.ctx, true);
       SetWriteMode(p.ctx, true);
       // The byte arrives after Vpp and write mode are on but before the program line falls. The
       // settle and pulse delays that follow are complete, so the cell is programmed all the same.
       WriteDataLatch(p.ctx, kData);
       SetSpareSignal(p.ctx, 0);
       SettleDelay(p.ctx);
       SetProgramLine(p.ctx, 0);
       PulseDelay(p.ctx);
       SetProgramLine(p.ctx, 1);
       SettleDelay(p.ctx);
       SetWriteMode(p.ctx, false);
       return -1;
     },
     "data latch written with the programming voltage and write mode on", kData, -1},
    {"control bit 5 set: the data lines are inputs", 13, 0, 0xFF,
     [](SimPlatform& p) {
       // 0x2C is 0x0C, the control value of a freshly claimed port, with bit 5 (0x20) added. It is
       // written before StartOperation so that the set-up's own latch writes meet it.
       p.sim.WriteControl(0x378, 0x2C);  // left so by whatever had the port before
       p.StartOperation(true);
       p.ProgramHere(kData, 1);
       return -1;
     },
     "latch written with control bit 5 set", 0xFF, -1},
    {"a read with the programmer disabled", 13, 0, 0x00,
     [](SimPlatform& p) {
       // SetProgrammerEnable is left out. The cell holds 00, so the FF that is read can only come
       // from floating lines and not from the chip.
       ResetProgrammer(p.ctx);
       ConfigureReadSocket(p.ctx);
       return static_cast<int>(ReadDeviceByte(p.ctx));
     },
     "device read with the programmer disabled at 000000", 0x00, 0xFF},
    {"the programming voltage on with the programmer disabled", 13, 0, 0xFF,
     [](SimPlatform& p) {
       ResetProgrammer(p.ctx);
       SetVpp(p.ctx, true);
       return -1;
     },
     "programming voltage on with the programmer disabled at 000000", 0xFF, -1},
    {"a port access within 50 ms of enabling the programmer", 13, 0, 0xFF,
     [](SimPlatform& p) {
       ResetProgrammer(p.ctx);
       // Clearing bit 3 enables the programmer directly, without the wait SetProgrammerEnable
       // would add. The next line then credits one nanosecond less than 50 ms, which the report
       // shows as 49999.999 us.
       p.sim.WriteControl(0x378, static_cast<uint8_t>(p.sim.ReadControl(0x378).value & ~0x08));
       p.ctx.port.NoteWaitNs(49'999'999);
       ConfigureReadSocket(p.ctx);
       return -1;
     },
     "port accessed 49999.999 us after the programmer's enable changed, within 50 ms", 0xFF,
     -1},
    {"a device read with the program line low", 13, 0, 0x34,
     [](SimPlatform& p) {
       // A read set-up with one line wrong: the cell's 34 is neither changed nor misread, so both
       // expected bytes stay 34.
       p.StartOperation(false);
       SetProgramLine(p.ctx, 0);
       return static_cast<int>(ReadDeviceByte(p.ctx));
     },
     "device read with the program line low at 000000", 0x34, 0x34},
};

TEST(SimPortRules, EveryWrongSequenceIsFlaggedAndLeavesTheCellAsTheHardwareWould) {
  for (const WrongSequence& c : kWrongSequences) {
    std::vector<uint8_t> chip(size_t{1} << c.sizeCode, 0xFF);
    chip[0] = c.cellBefore;
    SimPlatform p(chip, Settings(c.vccVolts));
    p.state().sizeCode = c.sizeCode;
    int read = c.run(p);
    EXPECT_TRUE(Reports(p.sim, c.flagged)) << c.name << "\n" << Lines(p.sim);
    EXPECT_EQ(p.sim.Chip()[0], c.cellAfter) << c.name;
    // Bytes run from 0 to 255, so -1 cannot be mistaken for an expected read.
    if (c.read >= 0) {
      EXPECT_EQ(read, c.read) << c.name;
    }
  }
}

// Each faulty copy of the program's sequences, on a 32 KiB chip that programs at 6 V
// only (its program socket differs from its read socket).
TEST(SimPortRules, EveryMutantOfTheProgramsSequencesIsFlagged) {
  for (const MutantCase& m : kMutants) {
    if (m.flagged == nullptr) continue;  // breaks no rule: caught by what it reads
    // With the programmer never enabled nothing is programmed, and a blank cell would read FF just
    // like floating lines. This mutant therefore gets a blank check on a cell of 00, where the two
    // differ.
    bool blankCheck = m.mutant == Mutant::EnableNeverOn;
    std::vector<uint8_t> chip(32768, 0xFF);
    if (blankCheck) chip[0] = 0x00;
    // The mutant wraps the simulated port and sits between it and the hardware layer, so p.sim
    // still judges the faulty sequence that really arrives. 15 is the size code of the 32768-byte
    // chip.
    SimPlatform p(chip, Settings(6), [&](std::unique_ptr<PortIo> inner) {
      return MakeMutant(m.mutant, 15, std::move(inner));
    });
    p.state().sizeCode = 15;
    int read = blankCheck ? BlankCheckAtZero(p) : ProgramAtZeroSixVolts(p);
    EXPECT_TRUE(Reports(p.sim, m.flagged)) << m.name << "\n" << Lines(p.sim);
    // Rules about time and the bus are flagged, but the cell still takes the pulse.
    bool programs = m.mutant == Mutant::NoSettleWaits || m.mutant == Mutant::WriteModeLeftOn ||
                    m.mutant == Mutant::DataLatchDuringPulse ||
                    m.mutant == Mutant::VppOffAfterEnable;
    // Three outcomes: the blank check leaves its 00, the four mutants named above still program
    // the byte, and the rest leave the cell blank.
    uint8_t cell = blankCheck ? 0x00 : programs ? kData : 0xFF;
    EXPECT_EQ(p.sim.Chip()[0], cell) << m.name;
    if (blankCheck) {
      EXPECT_EQ(read, 0xFF) << "a disabled programmer reads floating lines";
    }
  }
}

// A compare's set-up and the read of address 0, at the supply a compare uses (5 V).
int CompareAtZero(SimPlatform& p) {
  // The reset after the read puts the programmer back to idle, so that CheckProgramEnd has nothing
  // to report.
  int read = BlankCheckAtZero(p);
  ResetProgrammer(p.ctx);
  return read;
}

// A compare made at 6 V breaks no rule, but reads a weak cell as FF where the
// program's own compare reads its value.
TEST(SimPortRules, ACompareAtSixVoltsReadsAWeakCellAsBlank) {
  // The unmutated run is the control: it shows that the weak cell does read kData at 5 V, so the
  // FF of the second run comes from the supply alone.
  for (bool mutated : {false, true}) {
    std::vector<uint8_t> chip(8192, 0xFF);
    chip[0] = kData;
    SimSettings settings;
    settings.weakCells = {0};
    SimPlatform p(chip, settings, [&](std::unique_ptr<PortIo> inner) {
      return mutated ? MakeMutant(Mutant::CompareAt6V, 13, std::move(inner)) : std::move(inner);
    });
    EXPECT_EQ(CompareAtZero(p), mutated ? 0xFF : kData) << mutated;
    p.sim.CheckProgramEnd();
    EXPECT_EQ(p.sim.ViolationCount(), 0) << Lines(p.sim);
  }
}

// With the program socket pattern and the programming voltage off, a read is a
// read-back (allowed) only after the data latch has taken the byte since the socket
// was last written; on the sizes whose program pattern differs from the read pattern.
TEST(SimPortRules, AProgramPatternReadWithoutTheVoltageIsAllowedOnlyAsAReadBack) {
  struct Case {
    const char* name;
    void (*run)(SimPlatform&);
    bool flagged;
  };
  const Case cases[] = {
      {"read-back after the data latch (algorithms without a pulse)",
       [](SimPlatform& p) {
         SetProgramLine(p.ctx, 1);
         WriteDataLatch(p.ctx, kData);
         ReadDeviceByte(p.ctx);
       },
       false},
      {"a read straight after the set-up (a blank check with the wrong pattern)",
       [](SimPlatform& p) { ReadDeviceByte(p.ctx); }, true},
      {"the socket written after the data latch",
       [](SimPlatform& p) {
         // SetWriteMode also writes the socket latch. Even with an unchanged pattern that cancels
         // the latched byte, so the read no longer counts as a read-back.
         WriteDataLatch(p.ctx, kData);
         SetWriteMode(p.ctx, false);
         ReadDeviceByte(p.ctx);
       },
       true},
  };
  // An 8K chip (13) is left out because its read and program patterns are both 44, so a wrong
  // pattern could not be told apart.
  for (uint8_t sizeCode : {15, 16, 19}) {
    for (const Case& c : cases) {
      SimPlatform p(std::vector<uint8_t>(size_t{1} << sizeCode, 0xFF));
      p.state().sizeCode = sizeCode;
      p.StartOperation(true);
      c.run(p);
      // Compares in both directions, so the allowed case fails if this violation appears. Other
      // kinds of violation are not examined here.
      EXPECT_EQ(Reports(p.sim, "device read with socket lines"), c.flagged)
          << int{sizeCode} << " " << c.name << "\n" << Lines(p.sim);
    }
  }
}

// The program's end: in a run that wrote the port, the idle state or a violation that
// names what is not idle; socket lines 1..3 and 5..7 are not looked at.
TEST(SimPortRules, TheProgramEndsWithTheProgrammerIdle) {
  struct Case {
    const char* name;
    void (*run)(SimPlatform&);
    const char* flagged;  // nullptr: nothing
  };
  const Case cases[] = {
      {"nothing written", [](SimPlatform&) {}, nullptr},
      {"the reset after the program socket",
       [](SimPlatform& p) {
         p.StartOperation(true);
         ResetProgrammer(p.ctx);
       },
       nullptr},
      {"left enabled", [](SimPlatform& p) { p.StartOperation(false); },
       "program ended with the programmer not idle (programmer enabled) at 000000"},
      {"data latch left set",
       [](SimPlatform& p) {
         ResetProgrammer(p.ctx);
         WriteDataLatch(p.ctx, 0x5A);
       },
       "(data latch 5a)"},
      {"Vpp, 6 V and write mode left on",
       [](SimPlatform& p) {
         // Several things are left on at once, to show that one violation lists them together
         // inside its brackets.
         p.StartOperation(true);
         SelectVcc6V(p.ctx, Supply::SixVolts);
         SetVpp(p.ctx, true);
         SetWriteMode(p.ctx, true);
       },
       "(signal latch 41, write mode on, programmer enabled)"},
      {"socket line 0 left on",
       [](SimPlatform& p) {
         ResetProgrammer(p.ctx);
         SetSocketLine(p.ctx, 0, true);
       },
       "(socket line 0 on)"},
  };
  for (const Case& c : cases) {
    SimPlatform p;
    c.run(p);
    p.sim.CheckProgramEnd();
    // A case that expects nothing must leave the whole list empty, including violations made on
    // the way and not just those of the final check.
    if (c.flagged) {
      EXPECT_TRUE(Reports(p.sim, c.flagged)) << c.name << "\n" << Lines(p.sim);
    } else {
      EXPECT_EQ(p.sim.ViolationCount(), 0) << c.name << "\n" << Lines(p.sim);
    }
  }
}

// One pulse of kData at address 0 with the given waits, in credited nanoseconds.
void PulseWithWaits(SimPlatform& p, int64_t before, int64_t width, int64_t after) {
  // Waits are credited directly with NoteWaitNs instead of the calibrated delays, so a case can
  // land on a limit to the nanosecond. The before wait runs up to the falling edge, and the after
  // wait from the rising edge to write mode going off.
  SetProgramLine(p.ctx, 1);
  WriteDataLatch(p.ctx, kData);
  SetVpp(p.ctx, true);
  SetWriteMode(p.ctx, true);
  SetSpareSignal(p.ctx, 0);
  p.ctx.port.NoteWaitNs(before);
  SetProgramLine(p.ctx, 0);
  p.ctx.port.NoteWaitNs(width);
  SetProgramLine(p.ctx, 1);
  p.ctx.port.NoteWaitNs(after);
  SetWriteMode(p.ctx, false);
}

TEST(SimPortRules, TheLimitsOfThePulseAndItsSettleWaits) {
  struct Case {
    int64_t before, width, after;
    const char* flagged;  // nullptr: nothing
    bool programs;
  };
  // The limits themselves are allowed: 4750 ns of settling and a 95000 ns pulse pass, and one
  // nanosecond less is flagged. A short settle wait still programs the cell; a short pulse does
  // not.
  const Case cases[] = {
      {4750, 95000, 4750, nullptr, true},
      {4749, 95000, 4750, "settle wait of 4.749 us before a pulse", true},
      {4750, 95000, 4749, "settle wait of 4.749 us after a pulse", true},
      {4750, 94999, 4750, "pulse of 94.999 us, shorter than 95 us", false},
      {4750, 0, 4750, "pulse of 0.000 us", false},
  };
  for (const Case& c : cases) {
    SimPlatform p;
    p.StartOperation(true);
    PulseWithWaits(p, c.before, c.width, c.after);
    std::string label = std::to_string(c.before) + " " + std::to_string(c.width) + " " +
                        std::to_string(c.after);
    if (c.flagged) {
      // Exactly one violation, so a single wait that is too short must not set off a second rule.
      EXPECT_EQ(p.sim.ViolationCount(), 1) << label << "\n" << Lines(p.sim);
      EXPECT_TRUE(Reports(p.sim, c.flagged)) << label << "\n" << Lines(p.sim);
    } else {
      EXPECT_EQ(p.sim.ViolationCount(), 0) << label << "\n" << Lines(p.sim);
    }
    EXPECT_EQ(p.sim.Chip()[0], c.programs ? kData : 0xFF) << label;
  }
}

TEST(SimPortRules, SocketLinesZeroToThreeNeedFiftyMillisecondsAndFiveToSevenNone) {
  struct Case {
    uint8_t pattern;
    int64_t waitNs;
    bool flagged;
  };
  const Case cases[] = {{0x04, 50'000'000, false}, {0x04, 49'999'999, true},
                        {0x40, 0, false},          {0x08, 0, true}};
  for (const Case& c : cases) {
    SimPlatform p;
    ResetProgrammer(p.ctx);
    p.state().socketShadow = c.pattern;
    SetWriteMode(p.ctx, false);  // the whole shadow in one latch write
    p.ctx.port.NoteWaitNs(c.waitNs);
    // The value is not used. The read is the next port access after the change, and that access is
    // where a wait that was too short is noticed.
    p.ctx.port.ReadControl(0x378);
    EXPECT_EQ(p.sim.ViolationCount(), c.flagged ? 1 : 0)
        << int{c.pattern} << " " << c.waitNs << "\n" << Lines(p.sim);
  }
}

TEST(SimPortRules, ViolationsReachTheSinkAndTheSameOneStraightAgainCountsOnce) {
  SimPlatform p(std::vector<uint8_t>(8192, 0x00));
  std::vector<std::string> seen;
  p.sim.SetViolationSink([&](std::string_view line) { seen.emplace_back(line); });
  ResetProgrammer(p.ctx);
  ConfigureReadSocket(p.ctx);
  ReadDeviceByte(p.ctx);  // two status reads, one violation
  // Moving to address 1 makes the next violation's text different, so it is counted as a new one
  // instead of a repeat.
  ClockAddress(p.ctx);
  ReadDeviceByte(p.ctx);
  EXPECT_EQ(p.sim.ViolationCount(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"device read with the programmer disabled at 000000",
                                            "device read with the programmer disabled at 000001"}));
  EXPECT_EQ(p.sim.Violations(), seen);
}

TEST(SimPortRules, TheListKeepsTheFirstViolationsAndTheCountGoesOn) {
  SimPlatform p(std::vector<uint8_t>(8192, 0x00));
  ResetProgrammer(p.ctx);
  // Stepping the address gives each pass its own text; at one fixed address the repeats would
  // merge into a single violation and never fill the list.
  for (size_t a = 0; a < kSimListedViolations + 5; ++a) {
    ReadDeviceByte(p.ctx);
    ClockAddress(p.ctx);
  }
  EXPECT_EQ(p.sim.ViolationCount(), static_cast<int64_t>(kSimListedViolations + 5));
  EXPECT_EQ(p.sim.Violations().size(), kSimListedViolations);
}

TEST(SimPortRules, TimeIsWhatTheProgramWaits) {
  SimPlatform p;
  // At 2.5 ns a loop, the 1000 loops noted below are worth 2500 ns. With the 3 ms wait and the 700
  // ns part the total is 3,003,200 ns.
  p.sim.NoteLoopCalibration(2.5);
  p.sim.WaitMs(3);
  p.sim.NoteBusyLoop(1000);
  p.sim.NoteWaitNs(700);
  EXPECT_EQ(p.sim.CreditedNs(), 3'000'000 + 2'500 + 700);
}

}  // namespace
