// velkor-batch on ports as users have them, over the ppdev stand-in: a PCIe card's port
// at dc00 reached by base and by device, a port at base 0 reached by device, two runs
// one after the other on one port (parked, the second start clocks no latch; unparked,
// the strict stand-in catches its claim), each refusal with its cause and remedy, and
// the ports and porttest commands. The journeys change the namespace's
// /proc/sys/dev/parport/parport0 and /dev to the machine they stand for, and put them
// back. Run only inside testing/ppdev_fuse/in-namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "ppdev_e2e/stand_in_process.h"

namespace {

using namespace journey;
using namespace ppdev_journey;

namespace fs = std::filesystem;

const fs::path kPortEntry = "/proc/sys/dev/parport/parport0";
const std::vector<std::string> kBlank = {"--type", "1", "--quiet", "--end", "3ff", "blank"};
const std::string kBlankLine = "Device is BLANK\tlast=0003ff\n";

class RealPort : public testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
    std::ofstream(kPortEntry / "modes") << "PCSPP,TRISTATE,EPP\n";
  }
  void TearDown() override {
    SetBase("888\t-1");
    std::error_code error;
    fs::remove_all(kPortEntry / "devices", error);
    if (!fs::exists(kDevice)) std::ofstream{kDevice};
  }
  void SetBase(const std::string& baseAddr) {
    std::ofstream(kPortEntry / "base-addr") << baseAddr << "\n";
  }
  void RegisterDriver(const std::string& name) {
    fs::create_directories(kPortEntry / "devices" / name);
  }

  // One run against the stand-in already started (or none).
  BatchRunResult Run(const std::vector<std::string>& args,
                     const std::string& program = VELKOR_BATCH_BINARY) {
    return RunBatchProgram(args, PtyHarness::DefaultEnvironment(dir_.Path()), dir_.Path(),
                           program);
  }
  // One run on a stand-in of its own, with the stand-in's settings given.
  BatchRunResult RunOnStandIn(const std::vector<std::string>& args,
                              std::vector<std::string> settings = {}) {
    StandInProcess standIn;
    settings.insert(settings.end(), {"VELKOR_SIM_SIZE=8K", "VELKOR_SIM_STRICT=1"});
    if (!standIn.Start(dir_.Path(), settings)) {
      ADD_FAILURE() << "the stand-in did not start";
      return {};
    }
    BatchRunResult result = Run(args);
    state_ = standIn.Stop();
    return result;
  }

  TempDirectory dir_;
  StandInState state_;
};

// No file open, no claim (each was released before its close), the programmer idle and
// no rule broken.
void ExpectReleasedAndIdle(const StandInState& state) {
  EXPECT_EQ(state.files, 0) << state.line;
  EXPECT_EQ(state.claimed, 0) << state.line;
  EXPECT_EQ(state.signalLatch, 0x81u) << state.line;
  EXPECT_EQ(state.dataLatch, 0u) << state.line;
  EXPECT_EQ(state.enable, "off") << state.line;
  EXPECT_EQ(state.violations, 0) << state.line;
}

TEST_F(RealPort, ACardAtDc00ByBaseAndByDevice) {
  SetBase("56320\t56328");
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--port", "dc00"}, {"--parport", "/dev/parport0"},
        {"--parport", "parport0"}}) {
    std::vector<std::string> args = choice;
    args.insert(args.end(), kBlank.begin(), kBlank.end());
    const BatchRunResult result = RunOnStandIn(args);
    EXPECT_EQ(result.exitCode, 0) << choice[1] << ": " << result.err;
    EXPECT_EQ(result.out, kBlankLine);
    ExpectReleasedAndIdle(state_);
  }
}

TEST_F(RealPort, APortAtBase0OnlyByDevice) {
  SetBase("0\t0");
  std::vector<std::string> args = {"--parport", "/dev/parport0"};
  args.insert(args.end(), kBlank.begin(), kBlank.end());
  const BatchRunResult byDevice = RunOnStandIn(args);
  EXPECT_EQ(byDevice.exitCode, 0) << byDevice.err;
  EXPECT_EQ(byDevice.out, kBlankLine);
  ExpectReleasedAndIdle(state_);
  const BatchRunResult byBase = Run({"--port", "0", "blank"});
  EXPECT_EQ(byBase.exitCode, 2);
  EXPECT_EQ(byBase.err.rfind("velkor-batch: bad value for --port: \"0\"", 0), 0u) << byBase.err;
}

// Two programs one after the other on one port, whose lines last from one to the next.
TEST_F(RealPort, TheSecondStartClocksNoLatchOnlyWhenTheFirstParked) {
  struct Case {
    const char* program;
    bool flagged;
  };
  for (const Case& c :
       {Case{VELKOR_BATCH_BINARY, false}, Case{VELKOR_UNPARKED_BATCH_BINARY, true}}) {
    StandInProcess standIn;
    ASSERT_TRUE(standIn.Start(dir_.Path(), {"VELKOR_SIM_SIZE=8K", "VELKOR_SIM_STRICT=1"}));
    for (int run = 0; run < 2; ++run) {
      const BatchRunResult result = Run(kBlank, c.program);
      EXPECT_EQ(result.exitCode, 0) << c.program << ": " << result.err;
    }
    const StandInState state = standIn.Stop();
    EXPECT_EQ(state.files, 0) << state.line;
    EXPECT_EQ(state.claimed, 0) << state.line;
    if (c.flagged) {
      EXPECT_GE(state.violations, 1) << state.line;
    } else {
      EXPECT_EQ(state.violations, 0) << state.line;
    }
  }
}

TEST_F(RealPort, EachRefusalSaysWhatToDo) {
  // ppdev not loaded: the kernel lists the port, its device file is missing.
  fs::remove(kDevice);
  BatchRunResult noPpdev = Run(kBlank);
  EXPECT_EQ(noPpdev.exitCode, 2);
  EXPECT_EQ(noPpdev.err.rfind("velkor-batch: Port 378 not available: load ppdev (sudo modprobe "
                              "ppdev).\n", 0), 0u) << noPpdev.err;
  std::ofstream{kDevice};

  // No port at the base asked for; the machine's is elsewhere.
  std::vector<std::string> other = {"--port", "278"};
  other.insert(other.end(), kBlank.begin(), kBlank.end());
  BatchRunResult elsewhere = RunOnStandIn(other);
  EXPECT_EQ(elsewhere.exitCode, 2);
  EXPECT_EQ(elsewhere.err.rfind("velkor-batch: Port 278 not available: this machine's port is "
                                "at 378.\nvelkor-batch: (velkor-batch ports lists them)\n", 0),
            0u) << elsewhere.err;

  // The printer driver holds it.
  RegisterDriver("lp");
  BatchRunResult held = RunOnStandIn(kBlank, {"VELKOR_STAND_IN_HOLDER=lp"});
  EXPECT_EQ(held.exitCode, 2);
  EXPECT_EQ(held.err.rfind("velkor-batch: Port 378 not available: held by lp.\n"
                           "velkor-batch: sudo modprobe -r lp\n", 0), 0u) << held.err;
  EXPECT_EQ(state_.claimed, 0) << state_.line;
  EXPECT_EQ(state_.violations, 0) << state_.line;
}

TEST_F(RealPort, PortsListsThePortAndTheOneUsed) {
  SetBase("56320\t56328");
  RegisterDriver("ppdev0");
  const BatchRunResult used = Run({"--port", "dc00", "ports"});
  EXPECT_EQ(used.exitCode, 2) << "another program's ppdev file holds it: " << used.out;
  fs::remove_all(kPortEntry / "devices");
  const BatchRunResult free = Run({"--port", "dc00", "ports"});
  EXPECT_EQ(free.exitCode, 0) << free.err;
  EXPECT_EQ(free.out, "/dev/parport0\tbase dc00\tbase_hi dc08\tmodes PCSPP,TRISTATE,EPP"
                      "\tdrivers -\topens\tused\n");
  const BatchRunResult none = Run({"ports"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err.rfind("velkor-batch: Port 378 not available: this machine's port is at "
                           "dc00.\n", 0), 0u) << none.err;
}

// After a blank check has left the programmer idle, porttest on the same port: the
// latches keep their idle bytes, since no clock line moves.
TEST_F(RealPort, PorttestTellsAPortThatDrivesItsLinesFromOneThatDoesNot) {
  StandInProcess standIn;
  ASSERT_TRUE(standIn.Start(dir_.Path(), {"VELKOR_SIM_SIZE=8K", "VELKOR_SIM_STRICT=1"}));
  EXPECT_EQ(Run(kBlank).exitCode, 0);
  const BatchRunResult drives = Run({"porttest"});
  state_ = standIn.Stop();
  EXPECT_EQ(drives.exitCode, 0) << drives.err;
  EXPECT_EQ(drives.out.rfind("data 55 read 55\ndata aa read aa\ndata ff read ff\n"
                             "data 00 read 00\nregister access ", 0), 0u) << drives.out;
  EXPECT_NE(drives.out.find("Port 378 drives its data lines.\n"), std::string::npos);
  ExpectReleasedAndIdle(state_);
  EXPECT_EQ(state_.pulses, 0);

  const BatchRunResult floats = RunOnStandIn({"porttest"}, {"VELKOR_STAND_IN_READBACK=0"});
  EXPECT_EQ(floats.exitCode, 1) << floats.err;
  EXPECT_NE(floats.out.find("data 55 read ff\n"), std::string::npos) << floats.out;
  EXPECT_NE(floats.out.find("Port 378 does not drive its data lines: set the port to SPP, PS/2 "
                            "or EPP in the machine's firmware setup.\n"), std::string::npos);
}

TEST_F(RealPort, ASlowPortIsRefusedForProgrammingOnly) {
  dir_.WriteFile("data.bin", Image(1024));
  const std::vector<std::string> slow = {"VELKOR_STAND_IN_ACCESS_US=400"};
  const BatchRunResult program =
      RunOnStandIn({"--type", "1", "--quiet", "--end", "3ff", "program", "data.bin"}, slow);
  EXPECT_EQ(program.exitCode, 2) << program.out;
  EXPECT_NE(program.out.find("Port 378 too slow to program: "), std::string::npos)
      << program.out << program.err;
  EXPECT_EQ(state_.pulses, 0);
  EXPECT_EQ(state_.violations, 0) << state_.line;
  const BatchRunResult blank =
      RunOnStandIn({"--type", "1", "--quiet", "--end", "f", "blank"}, slow);
  EXPECT_EQ(blank.exitCode, 0) << blank.err;
}

// velkor with CONFIG.VLK naming a card's base: the panel shows it in four digits, a
// blank check runs on it, H goes on to it after the three classic bases, and Q keeps it.
TEST_F(RealPort, VelkorReachesACardByItsBase) {
  SetBase("56320\t56328");
  dir_.WriteFile("CONFIG.VLK", "56320\r\n1\r\n\r\n0\r\n");
  StandInProcess standIn;
  ASSERT_TRUE(standIn.Start(dir_.Path(), {"VELKOR_SIM_SIZE=8K", "VELKOR_SIM_STRICT=1"}));
  PtyHarness pty;
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, PtyHarness::DefaultEnvironment(dir_.Path()),
                        dir_.Path()));
  auto message = [&] { return TrimRight(pty.Text(20, kLastMessageRow, 61)); };
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Row(kLastMessageRow).find("Last Message") == 4; },
                            kStartMs)) << pty.ScreenText();
  EXPECT_EQ(pty.Text(5, 19, 19), "Hex Address :  dc00") << pty.ScreenText();
  pty.Send("b");
  ASSERT_TRUE(pty.WaitUntil([&] { return message() == "Device is BLANK"; }, kChipMs))
      << pty.ScreenText();
  pty.Send("h");  // from the machine's last base back to 378, where it has no port
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Text(5, 19, 19) == "Hex Address :   378"; },
                            kStepMs)) << pty.ScreenText();
  pty.Send("b");
  ASSERT_TRUE(pty.WaitUntil([&] {
    return message() == "Port 378 not available: this machine's port is at dc00.";
  }, kStepMs)) << pty.ScreenText();
  pty.Send("hhh");  // 278, 3bc, dc00
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Text(5, 19, 19) == "Hex Address :  dc00"; },
                            kStepMs)) << pty.ScreenText();
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kStepMs)) << pty.ScreenText();
  EXPECT_EQ(pty.ExitCode(), 0);
  EXPECT_EQ(dir_.ReadFile("CONFIG.VLK").substr(0, 7), "56320\r\n");
  ExpectReleasedAndIdle(standIn.Stop());
}

}  // namespace
