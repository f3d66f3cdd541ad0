// The simulated programmer: read path, address counter, programming pulses, bad cells,
// base address, chip file.
#include "ports/sim_port.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hardware/sim_platform.h"

namespace {

// Drives the simulated programmer with the same calls that work a real one, then looks at its
// cells, counter and status lines. A pulse needs a fixed order: reset, enable, latch the data,
// switch on Vpp and write mode, then take the program line to 0 and back to 1. The first tests do
// this on a SimPlatform; those on SimChipFile build ports with CreateSimPort and compare the chip
// file byte by byte. The last ones deal with two simulators wanting the same file, in one process
// and in two.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> image(size);
  // Because 13 is odd, any 256 neighbouring cells all differ, so a read from a slightly wrong
  // address shows. Address 0 holds 5, address 1 holds 18 and address 5 holds 70.
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
  return image;
}

TEST(SimPort, StartsAsAFreshlyClaimedPort) {
  VirtualClock clock;
  SimPort sim(clock, {}, std::vector<uint8_t>(8192, 0xFF));
  EXPECT_EQ(sim.ReadControl(0x378).value, 0x0C);
  EXPECT_FALSE(sim.ProgrammerEnabled());
  EXPECT_EQ(sim.ReadStatus(0x378).value, 0x78);
}

// A calibrated wait is credited with its loop's calibrated time and the clock's part,
// or with what the clock saw pass from the loop to the clock's part when that is more
// (an interruption stretched the loop); a clock's part alone counts as itself.
TEST(SimPort, CreditsACalibratedWaitWithTheTimeTheClockSaw) {
  struct Case {
    const char* name;
    int32_t loops;        // -1: no loop noted
    uint64_t clockSeesUs; // passes between the loop's notice and the clock's part
    int64_t clockPartNs;
    int64_t creditedNs;
  };
  const Case cases[] = {
      {"on calibration", 85, 15, 15000, 100000},
      {"an interruption inside the loop", 85, 100, 0, 100000},
      {"one past the deadline", 85, 5000, 0, 5000000},
      {"a clock's part alone", -1, 7, 5000, 5000},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    SimPort sim(clock, {}, std::vector<uint8_t>(8192, 0xFF));
    sim.NoteLoopCalibration(1000.0);
    if (c.loops >= 0) sim.NoteBusyLoop(c.loops);
    clock.AdvanceUs(c.clockSeesUs);
    sim.NoteWaitNs(c.clockPartNs);
    EXPECT_EQ(sim.CreditedNs(), c.creditedNs) << c.name;
  }
}

TEST(SimPort, StatusFloatsWhileTheProgrammerIsDisabled) {
  SimPlatform p(std::vector<uint8_t>(8192, 0x00));
  ResetProgrammer(p.ctx);
  EXPECT_EQ(p.sim.ReadStatus(0x378).value, 0x78);
  EXPECT_EQ(ReadDeviceByte(p.ctx), 0xFF);
  SetProgrammerEnable(p.ctx, true);
  EXPECT_EQ(ReadDeviceByte(p.ctx), 0x00);
}

TEST(SimPort, PutsCrossedNibblesOnTheStatusLines) {
  struct Case {
    uint8_t cell, upper, lower;
  };
  // Upper: data 6 -> BUSY (inverted), 7 -> ACK, 5, 4; lower: 2, 3, 1, 0. ERROR floats.
  const Case cases[] = {{0xFF, 0x78, 0x78}, {0x00, 0x88, 0x88}, {0xBB, 0xF8, 0xF8},
                        {0x84, 0xC8, 0x08}, {0x40, 0x08, 0x88}};
  for (const Case& c : cases) {
    SimPlatform p(std::vector<uint8_t>(8192, c.cell));
    p.StartOperation(false);
    SetProgramLine(p.ctx, 1);
    p.state().signalShadow |= SignalBit::NibbleSelect;
    SetProgramLine(p.ctx, 1);
    EXPECT_EQ(p.sim.ReadStatus(0x378).value, c.upper) << int(c.cell);
    p.state().signalShadow &= ~SignalBit::NibbleSelect;
    SetProgramLine(p.ctx, 1);
    EXPECT_EQ(p.sim.ReadStatus(0x378).value, c.lower) << int(c.cell);
    EXPECT_EQ(ReadDeviceByte(p.ctx), c.cell);
  }
}

// The simulator driven with literal register values, not through the wiring it shares
// with the hardware layer, so that it still checks that layer on its own: a latch
// takes the data register at the second of its three clock-pulse writes, and the read
// path gives the documented status halves of a cell (bits 0..3 are not the
// programmer's).
TEST(SimPort, RawRegisterValuesLatchAtTheRisingEdgeAndReadCrossedHalves) {
  struct LatchCase {
    const char* latch;
    uint8_t control;     // the control register before the pulse
    uint8_t writes[3];   // the pulse's three control writes
  };
  const LatchCase latches[] = {
      {"signal", 0x0C, {0x0E, 0x0C, 0x0E}},
      {"data", 0x0E, {0x0A, 0x0E, 0x0A}},
      {"socket", 0x0C, {0x0D, 0x0C, 0x0D}},
  };
  const uint8_t data[3] = {0x80, 0x81, 0x88};  // the data register before each write
  const uint8_t held[3] = {0x00, 0x81, 0x81};  // the latch after each write
  for (const LatchCase& c : latches) {
    VirtualClock clock;
    SimPort sim(clock, {}, std::vector<uint8_t>(8192, 0xFF));
    sim.WriteControl(0x378, c.control);
    const std::string name = c.latch;
    for (int step = 0; step < 3; ++step) {
      sim.WriteData(0x378, data[step]);
      sim.WriteControl(0x378, c.writes[step]);
      const uint8_t latch = name == "signal" ? sim.SignalLatch()
                            : name == "data" ? sim.DataLatch()
                                             : sim.SocketLatch();
      EXPECT_EQ(latch, held[step]) << c.latch << " after write " << step + 1;
    }
  }

  struct ReadCase {
    uint8_t cell, upper, lower;
  };
  const ReadCase reads[] = {
      {0xFF, 0x78, 0x78}, {0xBB, 0xF8, 0xF8}, {0x84, 0xC0, 0x00}, {0x00, 0x80, 0x80}};
  for (const ReadCase& c : reads) {
    VirtualClock clock;
    SimPort sim(clock, {}, std::vector<uint8_t>(8192, c.cell));
    auto latch = [&](uint8_t value, std::initializer_list<uint8_t> pulse) {
      sim.WriteData(0x378, value);
      for (uint8_t control : pulse) sim.WriteControl(0x378, control);
    };
    latch(0x44, {0x0D, 0x0C, 0x0D});  // SocketLatch: the 8 KiB read pattern
    sim.WaitMs(50);
    latch(0x81, {0x0F, 0x0D, 0x0F});  // SignalLatch idle
    sim.WriteControl(0x378, 0x07);    // programmer enabled
    sim.WaitMs(50);
    latch(0x85, {0x07, 0x05, 0x07});  // nibbleSelect 1: the upper half
    EXPECT_EQ(sim.ReadStatus(0x378).value & 0xF0, c.upper & 0xF0) << int(c.cell);
    latch(0x81, {0x07, 0x05, 0x07});  // nibbleSelect 0: the lower half
    EXPECT_EQ(sim.ReadStatus(0x378).value & 0xF0, c.lower & 0xF0) << int(c.cell);
    EXPECT_EQ(sim.ViolationCount(), 0) << int(c.cell) << ": " << sim.Violations()[0];
  }
}

TEST(SimPort, CounterResetsAdvancesAndWrapsAtTheChipSize) {
  SimPlatform p(Pattern(8192));
  p.StartOperation(false);
  for (int i = 0; i < 8192 + 5; ++i) ClockAddress(p.ctx);
  // The counter itself does not wrap. Only the address does: 8197 - 8192 = 5, the cell that is
  // read next.
  EXPECT_EQ(p.sim.Counter(), 8197u);
  EXPECT_EQ(ReadDeviceByte(p.ctx), p.sim.Chip()[5]);
  EXPECT_EQ(p.sim.Counter(), 8197u);  // reading does not move it
  ResetAddressCounter(p.ctx);
  EXPECT_EQ(p.sim.Counter(), 0u);
  EXPECT_EQ(ReadDeviceByte(p.ctx), p.sim.Chip()[0]);
}

TEST(SimPort, APulseNeedsVppWriteModeAndTheProgrammer) {
  struct Case {
    const char* name;
    bool vpp, writeMode, enabled, programs;
  };
  // Each failing row takes away just one of the three conditions.
  const Case cases[] = {{"all on", true, true, true, true},
                        {"no vpp", false, true, true, false},
                        {"no write mode", true, false, true, false},
                        {"disabled", true, true, false, false}};
  for (const Case& c : cases) {
    SimPlatform p;
    p.StartOperation(true);
    // StartOperation leaves the programmer enabled, so the disabled row has to switch it off
    // before the latch and the lines are set.
    SetProgrammerEnable(p.ctx, c.enabled);
    WriteDataLatch(p.ctx, 0x12);
    SetVpp(p.ctx, c.vpp);
    SetWriteMode(p.ctx, c.writeMode);
    SettleDelay(p.ctx);
    SetProgramLine(p.ctx, 0);
    PulseDelay(p.ctx);
    SetProgramLine(p.ctx, 1);
    EXPECT_EQ(p.sim.Chip()[0], c.programs ? 0x12 : 0xFF) << c.name;
  }
}

TEST(SimPort, APulseSpoiltHalfWayDoesNotCount) {
  SimPlatform p;
  p.StartOperation(true);
  WriteDataLatch(p.ctx, 0x12);
  SetVpp(p.ctx, true);
  SetWriteMode(p.ctx, true);
  SetProgramLine(p.ctx, 0);
  // Vpp is back on before the pulse ends, so it is right at both edges. The simulator must watch
  // it during the whole pulse, not just at the start and the end.
  SetVpp(p.ctx, false);
  SetVpp(p.ctx, true);
  SetProgramLine(p.ctx, 1);
  EXPECT_EQ(p.sim.Chip()[0], 0xFF);
  EXPECT_EQ(p.sim.PulsesGiven(), 0);
}

TEST(SimPort, BitsOnlyGoFromOneToZero) {
  std::vector<uint8_t> image(8192, 0xFF);
  image[0] = 0xF0;
  SimPlatform p(image);
  p.StartOperation(true);
  // 0xF0 and 0x0F have no bit in common, so the cell ends at 0x00. That never reads back as 0x0F,
  // which is why all five pulses are given and the result is false.
  EXPECT_FALSE(p.ProgramHere(0x0F, 5));
  EXPECT_EQ(p.sim.Chip()[0], 0x00);
  EXPECT_EQ(p.sim.PulsesGiven(), 5);
}

TEST(SimPort, ACellTakesItsValueAfterTheSetNumberOfPulses) {
  SimSettings settings;
  settings.pulsesToProgram = 3;
  SimPlatform p(std::vector<uint8_t>(8192, 0xFF), settings);
  p.StartOperation(true);
  // Two pulses of the three needed leave the cell untouched, not partly programmed.
  EXPECT_FALSE(p.ProgramHere(0x55, 2));
  EXPECT_EQ(p.sim.Chip()[0], 0xFF);
  // Leaving the address and coming back starts the count again.
  p.GoTo(1);
  p.GoTo(0);
  EXPECT_FALSE(p.ProgramHere(0x55, 2));
  // The third pulse in a row at this address sets the cell: the count carries on from one
  // ProgramHere to the next as long as the address stays.
  EXPECT_TRUE(p.ProgramHere(0x55, 1));
  // All pulses count here, including the two whose progress was lost: 2 + 2 + 1.
  EXPECT_EQ(p.sim.PulsesGiven(), 5);
}

TEST(SimPort, BadCellsNeverChange) {
  SimSettings settings;
  settings.badCells = {1};
  SimPlatform p(std::vector<uint8_t>(8192, 0xFF), settings);
  p.StartOperation(true);
  EXPECT_TRUE(p.ProgramHere(0x00, 1));
  ClockAddress(p.ctx);
  // 25 pulses do nothing to the bad cell, while its neighbours on both sides take one pulse each.
  EXPECT_FALSE(p.ProgramHere(0x00, 25));
  ClockAddress(p.ctx);
  EXPECT_TRUE(p.ProgramHere(0x00, 1));
  EXPECT_EQ(p.sim.Chip()[0], 0x00);
  EXPECT_EQ(p.sim.Chip()[1], 0xFF);
  EXPECT_EQ(p.sim.Chip()[2], 0x00);
}

// A weak cell reads its value at 5 V and FF at 6 V until it has had pulsesToProgram
// more pulses after the one that set it; the supply of the pulses does not matter.
TEST(SimPort, AWeakCellReadsBlankAtSixVoltsUntilItHasHadItsPulses) {
  struct Case {
    const char* name;
    uint8_t cellBefore;     // 0x12: a weak cell of the starting chip
    int pulsesToProgram;
    Supply programAt;
    int attempts;           // pulses of 0x12 (programming stops once it reads right)
    bool readsRight;        // what the programming saw
    int64_t pulses;
    uint8_t fiveVolts, sixVolts;  // what it reads afterwards
  };
  // In the first row pulse 1 sets the cell, which still reads FF at 6 V; pulse 2 strengthens it
  // and it reads 0x12, so two pulses are given. With pulsesToProgram at 3 the same course takes 3
  // + 3 = 6. At 5 V the first read-back is already right, so programming stops after one pulse and
  // the cell stays weak.
  const Case cases[] = {
      {"programmed at 6 V: the blank read-back pulses on", 0xFF, 1, Supply::SixVolts, 25,
       true, 2, 0x12, 0x12},
      {"programmed at 5 V: the first read-back passes", 0xFF, 1, Supply::FiveVolts, 25, true,
       1, 0x12, 0xFF},
      {"three pulses to set it, three more to read right at 6 V", 0xFF, 3, Supply::SixVolts,
       25, true, 6, 0x12, 0x12},
      {"a weak cell of the starting chip", 0x12, 2, Supply::SixVolts, 0, false, 0, 0x12, 0xFF},
      {"strengthened by pulses at 5 V", 0x12, 2, Supply::FiveVolts, 2, true, 2, 0x12, 0x12},
  };
  for (const Case& c : cases) {
    SimSettings settings;
    settings.pulsesToProgram = c.pulsesToProgram;
    settings.weakCells = {0};
    std::vector<uint8_t> chip(8192, 0xFF);
    chip[0] = c.cellBefore;
    SimPlatform p(chip, settings);
    p.StartOperation(true);
    SelectVcc6V(p.ctx, c.programAt);
    bool right = false;
    // One call with all the attempts would stop after its first pulse, because this cell reads
    // right from the start. Separate calls of one pulse each give the full number.
    if (c.programAt == Supply::FiveVolts && c.attempts > 0 && c.cellBefore != 0xFF) {
      // Pulses on a cell that already reads right at 5 V: all of them are given.
      for (int k = 0; k < c.attempts; ++k) right = p.ProgramHere(0x12, 1);
    } else if (c.attempts > 0) {
      right = p.ProgramHere(0x12, c.attempts);
    }
    EXPECT_EQ(right, c.readsRight) << c.name;
    EXPECT_EQ(p.sim.PulsesGiven(), c.pulses) << c.name;
    // Both supplies are tried afterwards, whichever one was used for programming.
    SelectVcc6V(p.ctx, Supply::FiveVolts);
    EXPECT_EQ(ReadDeviceByte(p.ctx), c.fiveVolts) << c.name;
    SelectVcc6V(p.ctx, Supply::SixVolts);
    EXPECT_EQ(ReadDeviceByte(p.ctx), c.sixVolts) << c.name;
    // The stored value is 0x12 even where 6 V reads FF: weakness changes what is read, not what
    // the cell holds.
    EXPECT_EQ(p.sim.Chip()[0], 0x12) << c.name;
    EXPECT_EQ(p.sim.IsWeak(0), c.sixVolts == 0xFF) << c.name;
  }
}

TEST(SimPort, AnswersOnlyAtItsBase) {
  SimSettings settings;
  settings.base = 0x278;
  SimPlatform p(std::vector<uint8_t>(8192, 0x00), settings);
  std::string reason;
  EXPECT_TRUE(p.sim.Available(0x278, reason));
  EXPECT_FALSE(p.sim.Available(0x378, reason));
  EXPECT_EQ(reason, "no such port");
  // At 0x378 nothing answers and nothing changes.
  p.StartOperation(true);
  EXPECT_EQ(ReadDeviceByte(p.ctx), 0xFF);
  EXPECT_EQ(p.sim.SignalLatch(), 0);
  EXPECT_EQ(p.sim.ReadControl(0x278).value, 0x0C);
  p.state().portBase = 0x278;
  p.StartOperation(false);
  EXPECT_EQ(ReadDeviceByte(p.ctx), 0x00);
}

class SimChipFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory for each process and test also keeps two runs from claiming the same chip file.
    dir_ = std::filesystem::temp_directory_path() /
           ("velkor_sim_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::vector<uint8_t> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the raw bytes, white space included. A file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
  VirtualClock clock_;
};

TEST_F(SimChipFile, AMissingFileIsCreatedBlank) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  settings.chipBytes = 16384;
  settings.sizeGiven = true;
  std::string error;
  auto sim = CreateSimPort(clock_, settings, error);
  ASSERT_NE(sim, nullptr) << error;
  EXPECT_EQ(Contents(settings.chipFile), std::vector<uint8_t>(16384, 0xFF));
  EXPECT_EQ(sim->Chip().size(), 16384u);
}

// A chip not made yet takes the size of the first device type named; a chip file gives
// its own size, and a size setting fixes it (refused when a file holds another); the
// report's first line names a chip and a type that differ, with the remedy.
TEST_F(SimChipFile, TheChipTakesTheTypesSizeUnlessAFileOrTheSettingFixesIt) {
  struct Case {
    const char* name;
    int32_t fileBytes;  // -1: no chip file yet
    int32_t sizeSetting;  // 0: VELKOR_SIM_SIZE unset
    std::string error;    // @ for the chip file's path
    size_t chipBytes;     // after a 27C64 (8 KiB) is named
    std::string mismatch;
  };
  const std::string larger =
      "the simulated chip is 512 KiB (@) and the 27C64 takes 8 KiB: its socket lines do not "
      "fit it\n(remove @, or give VELKOR_SIM_CHIP another file)";
  const Case cases[] = {
      {"no file", -1, 0, "", 8192, ""},
      {"an empty file", 0, 0, "", 8192, ""},
      {"a file of the type's size", 8192, 0, "", 8192, ""},
      {"a larger file", 524288, 0, "", 524288, larger},
      {"the setting agreeing with a file", 524288, 524288, "", 524288, larger},
      {"the setting disagreeing with a file", 524288, 8192,
       "VELKOR_SIM_SIZE is 8K but @ holds 524288 bytes", 0, ""},
      {"the setting and no file", -1, 16384, "", 16384,
       "the simulated chip is 16 KiB (@) and the 27C64 takes 8 KiB: its socket lines do not "
       "fit it\n(remove @, or give VELKOR_SIM_CHIP another file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("chip.bin");
    std::filesystem::remove(path);
    if (c.fileBytes >= 0) {
      std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(c.fileBytes), '\x5A');
    }
    auto withPath = [&path](std::string text) {
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
      return text;
    };
    SimSettings settings;
    settings.chipFile = path;
    if (c.sizeSetting > 0) {
      settings.chipBytes = c.sizeSetting;
      settings.sizeGiven = true;
    }
    std::string error;
    auto sim = CreateSimPort(clock_, settings, error);
    EXPECT_EQ(error, withPath(c.error));
    if (!sim) continue;
    sim->NoteDeviceType(8192, "27C64");
    EXPECT_EQ(sim->Chip().size(), c.chipBytes);
    EXPECT_EQ(Contents(path).size(), c.chipBytes);
    EXPECT_EQ(sim->SizeMismatchLine(), withPath(c.mismatch));
  }
}

// A chip file made at start-up is locked at once, empty; a run that never names a type
// removes it, and a run without a chip file sizes its chip in memory just the same.
TEST_F(SimChipFile, AChipFileThatNoTypeSizedIsRemoved) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  std::string error;
  auto sim = CreateSimPort(clock_, settings, error);
  ASSERT_NE(sim, nullptr) << error;
  EXPECT_TRUE(std::filesystem::exists(settings.chipFile));
  EXPECT_FALSE(sim->Sized());
  auto second = CreateSimPort(clock_, settings, error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->HeldChipFile(), settings.chipFile);  // claimed from the start
  second.reset();
  sim.reset();
  EXPECT_FALSE(std::filesystem::exists(settings.chipFile));

  SimSettings inMemory;
  auto chip = CreateSimPort(clock_, inMemory, error);
  ASSERT_NE(chip, nullptr) << error;
  chip->NoteDeviceType(0, "");  // no type: nothing to size by
  EXPECT_FALSE(chip->Sized());
  chip->NoteDeviceType(32768, "27C256");
  EXPECT_EQ(chip->Chip(), std::vector<uint8_t>(32768, 0xFF));
  chip->NoteDeviceType(8192, "27C64");  // a chip in the socket keeps its size
  EXPECT_EQ(chip->Chip().size(), 32768u);
  EXPECT_EQ(chip->SizeMismatchLine(),
            "the simulated chip is 32 KiB and the 27C64 takes 8 KiB: its socket lines do not "
            "fit it\n(start again, and the chip takes the type's size)");
  inMemory.chipBytes = 16384;
  inMemory.sizeGiven = true;
  auto given = CreateSimPort(clock_, inMemory, error);
  ASSERT_NE(given, nullptr) << error;
  given->NoteDeviceType(8192, "27C64");
  EXPECT_EQ(given->SizeMismatchLine(),
            "the simulated chip is 16 KiB and the 27C64 takes 8 KiB: its socket lines do not "
            "fit it\n(set VELKOR_SIM_SIZE=8K, or leave it unset)");
}

TEST_F(SimChipFile, AnExistingFileGivesSizeAndContents) {
  std::string path = Path("chip.bin");
  std::vector<uint8_t> image = Pattern(32768);
  // The stream is a temporary, closed at the end of the statement, so the whole image is written
  // before CreateSimPort reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(image.data()), 32768);
  SimSettings settings;
  settings.chipFile = path;
  std::string error;
  // No chipBytes was set: the size follows from the 32768 bytes in the file.
  auto sim = CreateSimPort(clock_, settings, error);
  ASSERT_NE(sim, nullptr) << error;
  EXPECT_EQ(sim->Chip(), image);
}

TEST_F(SimChipFile, AFileOfAnotherLengthIsRefused) {
  std::string path = Path("chip.bin");
  std::ofstream(path, std::ios::binary) << "short";
  SimSettings settings;
  settings.chipFile = path;
  std::string error;
  EXPECT_EQ(CreateSimPort(clock_, settings, error), nullptr);
  EXPECT_EQ(error.rfind("VELKOR_SIM_CHIP: ", 0), 0u) << error;
  // The message gives the length that was found, here the 5 bytes of the word above.
  EXPECT_NE(error.find("5 bytes"), std::string::npos) << error;
}

TEST_F(SimChipFile, AnUnopenableFileIsRefused) {
  SimSettings settings;
  settings.chipFile = Path("no/such/dir/chip.bin");
  std::string error;
  EXPECT_EQ(CreateSimPort(clock_, settings, error), nullptr);
  EXPECT_EQ(error.rfind("VELKOR_SIM_CHIP: ", 0), 0u) << error;
}

// One pulse that programs 0xA5 into address 1 of the platform's 8 KiB chip.
void PulseA5IntoAddressOne(TestPlatform& platform) {
  Context& ctx = platform.ctx;
  CalibrateAtOneMicrosecond(platform.state, *platform.port);
  ResetProgrammer(ctx);
  SetProgrammerEnable(ctx, true);
  ConfigureProgramSocket(ctx);
  // The reset put the address counter at 0, so one clock leads to address 1.
  ClockAddress(ctx);
  // The data must be in the latch, and Vpp and write mode on, before the program line falls; a
  // change of Vpp during the pulse would spoil it.
  WriteDataLatch(ctx, 0xA5);
  SetVpp(ctx, true);
  SetWriteMode(ctx, true);
  SetProgramLine(ctx, 0);
  PulseDelay(ctx);
  // The return to 1 ends the pulse, and only a complete pulse counts.
  SetProgramLine(ctx, 1);
}

TEST_F(SimChipFile, ProgrammedBytesReachTheFileAtOnce) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  settings.chipBytes = 8192;
  settings.sizeGiven = true;
  std::string error;
  auto sim = CreateSimPort(clock_, settings, error);
  ASSERT_NE(sim, nullptr) << error;
  TestPlatform platform(nullptr, std::move(sim));
  platform.state.portBase = 0x378;
  platform.state.sizeCode = 13;
  PulseA5IntoAddressOne(platform);
  std::vector<uint8_t> expected(8192, 0xFF);
  expected[1] = 0xA5;
  EXPECT_EQ(Contents(settings.chipFile), expected);  // while the port still lives
  platform.port.reset();
  EXPECT_EQ(Contents(settings.chipFile), expected);
}

// Programs 0xA5 into address 1 of an 8 KiB chip, as ProgrammedBytesReachTheFileAtOnce
// does; false when the port refused.
bool ProgramAddressOne(std::unique_ptr<SimPort> sim, std::string& reason) {
  TestPlatform platform(nullptr, std::move(sim));
  platform.state.portBase = 0x378;
  platform.state.sizeCode = 13;
  Context& ctx = platform.ctx;
  // The check comes before any register access, so a refused port leaves the chip alone. The
  // simulator was moved in and is destroyed on either return, which also ends a claim it had.
  if (!CheckPort(ctx).available) {
    reason = CheckPort(ctx).reason;
    return false;
  }
  PulseA5IntoAddressOne(platform);
  ResetProgrammer(ctx);
  return true;
}

TEST_F(SimChipFile, ASecondSimulatorCannotClaimTheChipOfTheFirst) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  settings.chipBytes = 8192;
  settings.sizeGiven = true;
  std::string error;
  auto first = CreateSimPort(clock_, settings, error);
  ASSERT_NE(first, nullptr) << error;
  auto second = CreateSimPort(clock_, settings, error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->HeldChipFile(), settings.chipFile);
  EXPECT_TRUE(first->HeldChipFile().empty());
  std::string reason;
  EXPECT_FALSE(second->Available(0x378, reason));
  EXPECT_EQ(reason, "chip file in use by another program");
  EXPECT_FALSE(ProgramAddressOne(std::move(second), reason));
  EXPECT_EQ(Contents(settings.chipFile), std::vector<uint8_t>(8192, 0xFF));
  // The first still programs, and the file holds what it programmed.
  EXPECT_TRUE(ProgramAddressOne(std::move(first), reason)) << reason;
  std::vector<uint8_t> expected(8192, 0xFF);
  expected[1] = 0xA5;
  EXPECT_EQ(Contents(settings.chipFile), expected);
}

TEST_F(SimChipFile, AnUnclaimedSimulatorNeverWritesTheFile) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  // Address 0 holds 5, so the 00 programmed below would show if it reached the file.
  std::vector<uint8_t> image = Pattern(8192);
  std::ofstream(settings.chipFile, std::ios::binary)
      .write(reinterpret_cast<char*>(image.data()), 8192);
  std::string error;
  auto holder = CreateSimPort(clock_, settings, error);
  ASSERT_NE(holder, nullptr) << error;
  auto other = CreateSimPort(clock_, settings, error);
  ASSERT_NE(other, nullptr) << error;
  // Driven anyway, at the level of the registers: nothing reaches the file.
  TestPlatform platform(nullptr, std::move(other));
  platform.state.portBase = 0x378;
  platform.state.sizeCode = 13;
  CalibrateAtOneMicrosecond(platform.state, *platform.port);
  ResetProgrammer(platform.ctx);
  SetProgrammerEnable(platform.ctx, true);
  ConfigureProgramSocket(platform.ctx);
  WriteDataLatch(platform.ctx, 0x00);
  SetVpp(platform.ctx, true);
  SetWriteMode(platform.ctx, true);
  SetProgramLine(platform.ctx, 0);
  PulseDelay(platform.ctx);
  SetProgramLine(platform.ctx, 1);
  // Both simulators are gone before the file is compared, so a write made on destruction would be
  // noticed as well.
  platform.port.reset();
  holder.reset();
  EXPECT_EQ(Contents(settings.chipFile), image);
}

TEST_F(SimChipFile, TheClaimEndsWithTheProcessThatHeldIt) {
  SimSettings settings;
  settings.chipFile = Path("chip.bin");
  settings.chipBytes = 8192;
  settings.sizeGiven = true;
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string childError;
    auto held = CreateSimPort(clock_, settings, childError);
    char byte = held && held->HeldChipFile().empty() ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);  // the lock goes with the process, its port never destroyed
  }
  char claimed = 0;
  ASSERT_EQ(read(ready[0], &claimed, 1), 1);
  EXPECT_EQ(claimed, 'y');
  std::string error;
  auto whileHeld = CreateSimPort(clock_, settings, error);
  ASSERT_NE(whileHeld, nullptr) << error;
  EXPECT_EQ(whileHeld->HeldChipFile(), settings.chipFile);
  char go = 'g';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  auto afterwards = CreateSimPort(clock_, settings, error);
  ASSERT_NE(afterwards, nullptr) << error;
  std::string reason;
  EXPECT_TRUE(afterwards->Available(0x378, reason)) << reason;
}

}  // namespace
