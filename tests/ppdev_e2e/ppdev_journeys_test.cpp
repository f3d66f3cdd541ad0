// The programs as users get them, on their ppdev path: velkor on a pseudo-terminal and
// velkor-batch open /dev/parport0, claim it and drive the simulated programmer through
// the stand-in's ioctls. Every journey ends with the stand-in unmounted and its state
// read back: no file open, no claim, the programmer idle and, the chip being strict,
// no rule of the hardware broken. Each program run gets a stand-in of its own, as each
// run on VELKOR_PORT=sim gets its own simulator; the chip file carries over.
// Run only inside testing/ppdev_fuse/in-namespace.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "ppdev_e2e/stand_in_process.h"

namespace {

using namespace journey;
using namespace ppdev_journey;

constexpr int kProgressRow = 16;
constexpr int kProgressColumn = 48;

// The chip of a journey, strict, kept in chip.bin in the scenario's directory.
std::vector<std::string> ChipSettings(int32_t bytes) {
  return {"VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=" + std::to_string(bytes / 1024) + "K",
          "VELKOR_SIM_STRICT=1"};
}

// The standard type library as the build makes it.
std::string StandardTypes() {
  std::ifstream in(VELKOR_TYPE_FILE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The programs' environment: nothing names a port, so they take the parallel port.
std::vector<std::string> ProgramEnvironment(const std::string& home) {
  return PtyHarness::DefaultEnvironment(home);
}

// No file open, no claim, and the programmer idle: 5 V, no programming voltage,
// program line high, write mode and socket line 0 off, data lines 0, programmer off.
void ExpectIdle(const StandInState& state, bool rulesKept = true) {
  EXPECT_EQ(state.files, 0) << state.line;
  EXPECT_EQ(state.claimed, 0) << state.line;
  EXPECT_EQ(state.signalLatch, 0x81u) << state.line;
  EXPECT_EQ(state.socketLatch & 0x11, 0u) << state.line;
  EXPECT_EQ(state.dataLatch, 0u) << state.line;
  EXPECT_EQ(state.enable, "off") << state.line;
  if (rulesKept) {
    EXPECT_EQ(state.violations, 0) << state.line;
  }
}

// One velkor-batch run against a stand-in of its own; the stand-in's state after it.
struct BatchOnPort {
  BatchRunResult result;
  StandInState state;
};

BatchOnPort RunBatch(TempDirectory& dir, int32_t chipBytes, const std::vector<std::string>& args,
                     std::vector<std::string> standInSettings = {}) {
  BatchOnPort run;
  std::vector<std::string> settings = ChipSettings(chipBytes);
  settings.insert(settings.end(), standInSettings.begin(), standInSettings.end());
  StandInProcess standIn;
  if (!standIn.Start(dir.Path(), settings)) {
    ADD_FAILURE() << "the stand-in did not start";
    return run;
  }
  run.result = RunBatchProgram(args, ProgramEnvironment(dir.Path()), dir.Path());
  run.state = standIn.Stop();
  EXPECT_TRUE(standIn.ExitedCleanly());
  return run;
}

// The arguments of one run: the type, quiet, the range when one is given, then the
// command and its file.
std::vector<std::string> Args(const char* type, const std::vector<std::string>& range,
                              const char* command, const char* file) {
  std::vector<std::string> args = {"--type", type, "--quiet"};
  args.insert(args.end(), range.begin(), range.end());
  args.insert(args.end(), {command, file});
  return args;
}

// The 64 KiB chip proves the upper address lines: a read of the whole chip, which holds
// an image but for its last 256 bytes, then a program of those 256 at the top, and a
// verify of them. Every address line is driven both ways by the read; the program
// drives the top ones with the programming socket's lines.
TEST(BatchOnThePort, ReadsAWholeChipAndProgramsItsTop) {
  constexpr int32_t kBytes = 65536;
  const std::string image = Image(kBytes);
  std::string chip = image;
  std::fill(chip.end() - 256, chip.end(), '\xff');
  TempDirectory dir;
  dir.WriteFile("chip.bin", chip);
  dir.WriteFile("data.bin", image.substr(kBytes - 256));
  dir.WriteFile("TYPEFILE.VLK", StandardTypes());

  BatchOnPort read = RunBatch(dir, kBytes, Args("7", {}, "read", "out.bin"));
  EXPECT_EQ(read.result.exitCode, 0) << read.result.err;
  EXPECT_EQ(read.result.out,
            "Device contents read OK.\tlast=00ffff\tcrc=" + Hex(Xmodem(chip), 4) + "\n");
  ExpectIdle(read.state);
  EXPECT_TRUE(dir.ReadFile("out.bin") == chip) << "the file read differs from the chip";

  const std::vector<std::string> top = {"--start", "ff00", "--end", "ffff"};
  BatchOnPort program = RunBatch(dir, kBytes, Args("7", top, "program", "data.bin"));
  EXPECT_EQ(program.result.exitCode, 0) << program.result.err;
  ExpectIdle(program.state);
  EXPECT_GE(program.state.pulses, 256);
  EXPECT_TRUE(dir.ReadFile("chip.bin") == image) << "the top of the chip differs";

  BatchOnPort verify = RunBatch(dir, kBytes, Args("7", top, "verify", "data.bin"));
  EXPECT_EQ(verify.result.exitCode, 0) << verify.result.err;
  EXPECT_EQ(verify.result.out, "Device compares with memory OK.\tlast=00ffff\n");
  ExpectIdle(verify.state);
}

// An ioctl that fails in the middle of the walk (the stand-in fails one register
// access, as a port that goes away for a moment does) ends the run at once with status
// 2 and the failure as its outcome, never a blank chip; the emergency idle, written
// without its waits, then leaves the programmer idle.
TEST(BatchOnAFailingPort, EndsTheRunWithStatusTwoAndTheProgrammerIdle) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", StandardTypes());
  BatchOnPort run =
      RunBatch(dir, 8192, {"--type", "1", "--quiet", "blank"}, {"VELKOR_STAND_IN_FAIL_AT=600"});
  EXPECT_EQ(run.result.exitCode, 2) << run.result.err;
  EXPECT_EQ(run.result.out.rfind("Port 378 failed: Input/output error.\tlast=", 0), 0u)
      << run.result.out;
  ExpectIdle(run.state, false);
}

// The register accesses, one per line, that reach a port: writes and status reads. The
// ppdev backend answers control reads from its copy of the register, so those of the
// simulator's trace never become ioctls.
std::vector<std::string> PortAccesses(const std::string& trace) {
  std::vector<std::string> accesses;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("w ", 0) == 0 || line.rfind("r 379 ", 0) == 0) accesses.push_back(line);
  }
  return accesses;
}

// The first place two access lists part, for the failure message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return "access " + std::to_string(k) + ": " + (k < a.size() ? a[k] : "(end)") + " vs " +
         (k < b.size() ? b[k] : "(end)");
}

// The 8 KiB journey's range: the whole chip, or under the sanitizers its first 256
// bytes (the same backend code at a fraction of the ioctls).
#ifdef VELKOR_SMALL_JOURNEYS
constexpr int32_t kWorkedBytes = 256;
const std::vector<std::string> kWorkedRange = {"--start", "0", "--end", "ff"};
#else
constexpr int32_t kWorkedBytes = 8192;
const std::vector<std::string> kWorkedRange = {};
#endif

// One auto program of the 8 KiB chip on each: the same register accesses in the same
// order and the same chip; then the port reads the chip back and verifies it.
TEST(BatchOnThePortAndTheSimulator, AutoProgramMakesTheSameAccessesInTheSameOrder) {
  const std::string image = Image(kWorkedBytes);
  std::string chip = image + std::string(8192 - kWorkedBytes, '\xff');
  const std::vector<std::string> args = Args("1", kWorkedRange, "auto", "data.bin");
  const std::string last = "last=" + Hex(static_cast<uint32_t>(kWorkedBytes - 1), 6);

  TempDirectory simDir;
  simDir.WriteFile("data.bin", image);
  simDir.WriteFile("TYPEFILE.VLK", StandardTypes());
  std::vector<std::string> simEnvironment = ProgramEnvironment(simDir.Path());
  for (const std::string& setting : ChipSettings(8192)) simEnvironment.push_back(setting);
  simEnvironment.push_back("VELKOR_PORT=sim");
  simEnvironment.push_back("VELKOR_TRACE=sim.trace");
  BatchRunResult onSim = RunBatchProgram(args, simEnvironment, simDir.Path());
  ASSERT_EQ(onSim.exitCode, 0) << onSim.err;

  TempDirectory portDir;
  portDir.WriteFile("data.bin", image);
  portDir.WriteFile("TYPEFILE.VLK", StandardTypes());
  BatchOnPort onPort = RunBatch(portDir, 8192, args, {"VELKOR_TRACE=port.trace"});
  ASSERT_EQ(onPort.result.exitCode, 0) << onPort.result.err;
  EXPECT_EQ(onPort.result.out, "Device Blank checked, Programmed and Compared OK\t" + last + "\n");
  EXPECT_EQ(onPort.result.out, onSim.out);
  ExpectIdle(onPort.state);
  EXPECT_GE(onPort.state.pulses, kWorkedBytes);

  // ppdev's claim puts the control lines of a new claimant, 0c, on the port, and the
  // backend sets the same right after; then come the simulator's accesses, one by one.
  std::vector<std::string> expected = {"w 37a 0c", "w 37a 0c"};
  for (const std::string& access : PortAccesses(simDir.ReadFile("sim.trace"))) {
    expected.push_back(access);
  }
  const std::vector<std::string> seen = PortAccesses(portDir.ReadFile("port.trace"));
  EXPECT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(seen == expected) << FirstDifference(seen, expected);
  EXPECT_EQ(portDir.ReadFile("chip.bin"), simDir.ReadFile("chip.bin"));
  EXPECT_TRUE(portDir.ReadFile("chip.bin") == chip) << "the chip differs from the data file";

  BatchOnPort read = RunBatch(portDir, 8192, Args("1", kWorkedRange, "read", "out.bin"));
  EXPECT_EQ(read.result.exitCode, 0) << read.result.err;
  EXPECT_EQ(read.result.out,
            "Device contents read OK.\t" + last + "\tcrc=" + Hex(Xmodem(image), 4) + "\n");
  ExpectIdle(read.state);
  EXPECT_TRUE(portDir.ReadFile("out.bin").substr(0, kWorkedBytes) == image)
      << "the file read differs from the chip";

  BatchOnPort verify = RunBatch(portDir, 8192, Args("1", kWorkedRange, "verify", "data.bin"));
  EXPECT_EQ(verify.result.exitCode, 0) << verify.result.err;
  EXPECT_EQ(verify.result.out, "Device compares with memory OK.\t" + last + "\n");
  ExpectIdle(verify.state);
}

// velkor on the pseudo-terminal with a stand-in of its own; an 8 KiB device whose
// image is loaded at start-up.
struct VelkorOnPort {
  explicit VelkorOnPort(uint16_t pulseWidth = 0) : image(Image(8192)) {
    run.dir.WriteFile("data.bin", image);
    run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, pulseWidth));
    run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\ndata.bin\r\n0\r\n");
  }
  void Start() {
    ASSERT_TRUE(standIn.Start(run.dir.Path(), ChipSettings(8192)));
    run.pty = std::make_unique<PtyHarness>();
    ASSERT_TRUE(run.pty->Start(VELKOR_BINARY, {}, ProgramEnvironment(run.dir.Path()),
                               run.dir.Path()));
    ASSERT_TRUE(run.WaitForMessage("File loaded OK.", kStartMs)) << run.Screen();
  }
  int32_t ProgressAddress() const {
    std::string digits = run.pty->Text(kProgressColumn, kProgressRow, 6);
    return static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
  }

  Scenario run;
  StandInProcess standIn;
  std::string image;
};

// The whole device, or under the sanitizers its first 256 bytes, as the 8 KiB batch
// journey does.
TEST(VelkorOnThePort, AutoProgramsReadsAndVerifiesAChip) {
  VelkorOnPort v;
  ASSERT_NO_FATAL_FAILURE(v.Start());
  std::string chip = v.image;
  if (kWorkedBytes < 8192) {
    v.run.Type("]FF\r");
    ASSERT_TRUE(v.run.WaitForText("End     Address : 0000ff")) << v.run.Screen();
    std::fill(chip.begin() + kWorkedBytes, chip.end(), '\xff');
  }
  ASSERT_TRUE(v.run.Press("a", "Device Blank checked, Programmed and Compared OK", kChipMs))
      << v.run.Screen();
  EXPECT_TRUE(v.run.dir.ReadFile("chip.bin") == chip) << "the chip differs from the image";

  v.run.Type("r");
  ASSERT_TRUE(v.run.WaitForText("Read the device using current options, Y/N ?")) << v.run.Screen();
  ASSERT_TRUE(v.run.Press("y", "Device contents read OK.", kChipMs)) << v.run.Screen();
  ASSERT_TRUE(v.run.Press("v", "Device compares with memory OK.", kChipMs)) << v.run.Screen();
  ASSERT_TRUE(v.run.Quit()) << v.run.Screen();
  ExpectIdle(v.standIn.Stop());
}

// Programming under way with 1 ms pulses, well past the first bytes.
void StartProgramming(VelkorOnPort& v) {
  ASSERT_NO_FATAL_FAILURE(v.Start());
  ASSERT_TRUE(v.run.Press("p", "Program the device using current options, Y/N ?"))
      << v.run.Screen();
  v.run.Type("y");
  ASSERT_TRUE(v.run.pty->WatchUntil([&] { return v.ProgressAddress() > 0x100; }, kChipMs))
      << v.run.Screen();
  ASSERT_LT(v.ProgressAddress(), 0x1800) << "programming nearly done";
}

class SignalOnThePort : public testing::TestWithParam<int> {};

// A quit signal winds the program down, a crash ends it through the emergency handler;
// either way the last ioctls leave the programmer idle and the port released.
TEST_P(SignalOnThePort, DuringProgrammingLeavesTheProgrammerIdle) {
  VelkorOnPort v(1);
  ASSERT_NO_FATAL_FAILURE(StartProgramming(v));
  v.run.pty->Signal(GetParam());
  ASSERT_TRUE(v.run.pty->WaitForExit(kStepMs)) << v.run.Screen();
  EXPECT_EQ(v.run.pty->TermSignal(), GetParam());
  // A pulse cut short by the crash may break the simulator's pulse rules.
  ExpectIdle(v.standIn.Stop(), GetParam() == SIGTERM);
  const std::string chip = v.run.dir.ReadFile("chip.bin");
  EXPECT_EQ(chip.substr(0, 0x100), v.image.substr(0, 0x100)) << "nothing was programmed";
  EXPECT_NE(chip, v.image) << "programming ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnThePort, testing::Values(SIGTERM, SIGSEGV),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(VelkorOnThePort, ASecondProgramIsRefusedThePortWithItsReason) {
  VelkorOnPort v;
  ASSERT_NO_FATAL_FAILURE(v.Start());  // its main menu holds the port
  BatchRunResult second = RunBatchProgram({"--type", "1", "blank"},
                                          ProgramEnvironment(v.run.dir.Path()), v.run.dir.Path());
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(second.err.substr(0, second.err.find('\n')),
            "velkor-batch: Port 378 not available: busy (another program holds it).");
  ASSERT_TRUE(v.run.Press("b", "Device is BLANK", kChipMs)) << v.run.Screen();
  ASSERT_TRUE(v.run.Quit()) << v.run.Screen();
  ExpectIdle(v.standIn.Stop());
}

// velkor-batch started with standard output or error closed: /dev/parport0 must never
// be opened as that descriptor, where the program's own text would go to the port by
// write(), a compatibility-mode transfer that strobes the socket latch.
struct ClosedCase {
  int fd;
  const char* command;
  int exitCode;
  const char* name;
};

class ClosedDescriptorOnThePort : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorOnThePort, NothingIsWrittenToThePort) {
  const ClosedCase& c = GetParam();
  TempDirectory dir;
  const std::string image = Image(8192);
  std::string other = image;
  other[0x456] = '\xFF';
  dir.WriteFile("chip.bin", image);
  dir.WriteFile("same.bin", image);
  dir.WriteFile("other.bin", other);
  dir.WriteFile("TYPEFILE.VLK", StandardTypes());
  StandInProcess standIn;
  ASSERT_TRUE(standIn.Start(dir.Path(), ChipSettings(8192)));
  BatchProcess process;
  process.CloseDescriptor(c.fd);
  const std::string file = std::string(c.command) == "verify" ? "same.bin" : "other.bin";
  ASSERT_TRUE(process.Start({"--type", "1", c.command, file}, ProgramEnvironment(dir.Path()),
                            dir.Path()));
  const BatchRunResult result = process.Finish();
  const StandInState state = standIn.Stop();
  EXPECT_TRUE(standIn.ExitedCleanly());
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(state.written, 0) << state.line;
  ExpectIdle(state);
  EXPECT_TRUE(dir.ReadFile("chip.bin") == image);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedDescriptorOnThePort,
                         testing::Values(ClosedCase{1, "verify", 0, "VerifyNoOutput"},
                                         ClosedCase{2, "verify", 0, "VerifyNoError"},
                                         ClosedCase{1, "diff", 1, "DiffNoOutput"},
                                         ClosedCase{2, "diff", 1, "DiffNoError"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
