// build/velkor-batch over the simulated programmer: every command and every exit
// status, with standard output, standard error, the chip and the saved files checked.
// Each case has a directory of its own with an 8 KiB chip; the runs go on at the same
// time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

using journey::Hex;
using journey::Image;
using journey::TypeRecord;
using journey::Xmodem;

constexpr int32_t kChip = 8192;
const std::string kBlank(kChip, '\xFF');
const std::string kImage = Image(kChip);
const std::string kTypes = TypeRecord("27C64", 13, 0) + TypeRecord("27C512 Big", 16, 2, 25);

// kImage with one byte changed.
std::string ImageWithByte(int32_t address, char value) {
  std::string image = kImage;
  image[static_cast<size_t>(address)] = value;
  return image;
}

// kImage up to address (excluded), blank from there on.
std::string ImageUpTo(int32_t address) {
  return kImage.substr(0, static_cast<size_t>(address)) +
         std::string(static_cast<size_t>(kChip - address), '\xFF');
}

struct BatchCase {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // besides TYPEFILE.VLK; chip.bin is the chip
  std::vector<std::string> environment;      // besides the simulated 8 KiB chip
  int exitCode;
  std::string out;                            // exactly, for exit codes 0 and 1
  std::string errPart;  // standard error: a part for exit codes 2, 3; else all after pulses
  std::map<std::string, std::string> after;   // files as they must be afterwards
  int pulses = -1;  // the pulse count of the pulse figures on standard error; -1: none
};

const std::vector<BatchCase>& Cases() {
  static const std::vector<BatchCase> cases = {
      {"BlankChipIsBlank", {"--type", "1", "blank"}, {{"chip.bin", kBlank}}, {}, 0,
       "Device is BLANK\tlast=001fff\n", "", {{"chip.bin", kBlank}}},
      {"WrittenChipIsNotBlank", {"--type=1", "blank"}, {{"chip.bin", kImage}}, {}, 1,
       "Device FAILED Blank check.\tlast=000000\n", "", {{"chip.bin", kImage}}},
      {"ProgramABlankChip", {"--type-name", "27c64", "--quiet", "program", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {}, 0,
       "Device has been programmed OK.\tlast=001fff\n", "", {{"chip.bin", kImage}}},
      {"BadCellStopsProgramming", {"--type", "1", "program", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {"VELKOR_SIM_BAD=123"}, 1,
       "Device FAILED to program correctly.\tlast=000123\n", "",
       {{"chip.bin", ImageUpTo(0x123)}}, 0x123 + 10},
      {"BadCellPassedOverWithContinue", {"--type", "1", "--continue", "program", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {"VELKOR_SIM_BAD=123"}, 1,
       "Device programmed, but some bytes FAILED.\tlast=001fff\tfailed=1\n",
       "000123 " + Hex(static_cast<uint8_t>(kImage[0x123]), 2) + " ff\n",
       {{"chip.bin", ImageWithByte(0x123, '\xFF')}}, kChip - 1 + 10},
      {"ContinueWithNoBadCellCountsNone", {"--type", "1", "--continue", "auto", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {}, 0,
       "Device Blank checked, Programmed and Compared OK\tlast=001fff\tfailed=0\n", "",
       {{"chip.bin", kImage}}, kChip},
      {"VerifyAFileThatDiffers", {"--type", "1", "verify", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", ImageWithByte(0x456, 0x12)}}, {}, 1,
       "Device does NOT compare with memory.\tlast=000456\n", "", {{"chip.bin", kImage}}},
      {"CompareTheSameFile", {"--type", "1", "compare", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", kImage}}, {}, 0,
       "Device compares with memory OK.\tlast=001fff\n", "", {}},
      {"ReadIntoANewFile", {"--type", "1", "read", "out.bin"}, {{"chip.bin", kImage}}, {}, 0,
       "Device contents read OK.\tlast=001fff\tcrc=" + Hex(Xmodem(kImage), 4) + "\n", "",
       {{"out.bin", kImage}}},
      {"ReadOverAFileWithForce", {"--force", "--type", "1", "read", "out.bin"},
       {{"chip.bin", kImage}, {"out.bin", "old"}}, {}, 0,
       "Device contents read OK.\tlast=001fff\tcrc=" + Hex(Xmodem(kImage), 4) + "\n", "",
       {{"out.bin", kImage}}},
      {"CrcOfARangeOfTheDevice", {"--type", "1", "--start", "1000", "--end", "1fff", "crc"},
       {{"chip.bin", kImage}}, {}, 0,
       "Device contents read OK.\tlast=001fff\tcrc=" + Hex(Xmodem(kImage.substr(0x1000)), 4) +
           "\n",
       "", {}},
      {"AutoProgramABlankChip", {"--type", "1", "auto", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {}, 0,
       "Device Blank checked, Programmed and Compared OK\tlast=001fff\n", "",
       {{"chip.bin", kImage}}, kChip},
      {"AutoProgramStopsAtANonBlankChip", {"--type", "1", "auto", "data.bin"},
       {{"chip.bin", ImageWithByte(0, '\xFF')}, {"data.bin", kImage}}, {}, 1,
       "Device FAILED Blank check.\tlast=000001\n",
       "velkor-batch: (auto --over programs over it when the check allows)\n",
       {{"chip.bin", ImageWithByte(0, '\xFF')}}},
      // A part that programs only at 6 V, strictly: a run that never selected 6 V fails.
      {"ProgramASixVoltPart", {"--type", "1", "--quiet", "program", "data.bin"},
       {{"TYPEFILE.VLK", TypeRecord("27C64 6V", 13, 0, 10, 6)}, {"chip.bin", kBlank},
        {"data.bin", kImage}},
       {"VELKOR_SIM_VCC=6", "VELKOR_SIM_STRICT=1"}, 0,
       "Device has been programmed OK.\tlast=001fff\n", "", {{"chip.bin", kImage}}},
      // A weak cell reads FF at 6 V only: verify finds it, compare does not.
      {"VerifyFindsAWeakCell", {"--type", "1", "verify", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", kImage}}, {"VELKOR_SIM_WEAK=456"}, 1,
       "Device does NOT compare with memory.\tlast=000456\n", "", {{"chip.bin", kImage}}},
      {"CompareReadsAWeakCellRight", {"--type", "1", "compare", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", kImage}}, {"VELKOR_SIM_WEAK=456"}, 0,
       "Device compares with memory OK.\tlast=001fff\n", "", {}},
      {"CheckABlankChip", {"--type", "1", "check", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {}, 0,
       "Device can take the image: 8192 bytes to program.\tlast=001fff\n", "",
       {{"chip.bin", kBlank}}},
      {"ProgramOverAChipThatNeedsErasing",
       {"--type", "1", "--quiet", "--over", "program", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", ImageWithByte(0x456, '\xFF')}}, {}, 1,
       "Device needs erasing: 1 bytes need a 0 turned to 1, first at 000456.\tlast=001fff\n",
       "000456 ff 7f\n", {{"chip.bin", kImage}}},
      {"AutoOverAChipHalfProgrammed", {"--type", "1", "--quiet", "--over", "auto", "data.bin"},
       {{"chip.bin", ImageUpTo(0x1000)}, {"data.bin", kImage}}, {}, 0,
       "Device checked, Programmed and Compared OK\tlast=001fff\n", "", {{"chip.bin", kImage}}},
      // kImage holds 7f at 0x456: one bit at 0 where the file wants 1.
      {"DiffAChipThatDiffers", {"--type", "1", "diff", "data.bin"},
       {{"chip.bin", kImage}, {"data.bin", ImageWithByte(0x456, '\xFF')}}, {}, 1,
       "Device differs in 1 bytes (1 bits: 0 1 where 0 was wanted, 1 0 where 1 was wanted), "
       "first at 000456.\tlast=001fff\n",
       "000456 ff 7f\n", {{"chip.bin", kImage}}},
      // Set-up errors: status 2 before the device is touched, nothing on standard output.
      {"CrcOfAFileNeedsNoDevice", {"--type", "1", "crc", "data.bin"},
       {{"chip.bin", kBlank}, {"data.bin", kImage}}, {"VELKOR_SIM_BASE=278"}, 0,
       "File loaded OK.\tlast=000000\tcrc=" + Hex(Xmodem(kImage), 4) + "\n", "", {}},
      {"PortNotAvailable", {"--type", "1", "--port", "378", "blank"}, {{"chip.bin", kImage}},
       {"VELKOR_SIM_BASE=278"}, 2, "", "Port 378 not available: no such port.", {}},
      {"BadOption", {"--type", "1", "--fast", "blank"}, {}, {}, 2, "", "unknown option", {}},
      {"ParportNeedsTheParallelPort", {"--type", "1", "--parport", "parport0", "blank"},
       {{"chip.bin", kBlank}}, {}, 2, "", "--parport needs the parallel port", {}},
      {"PorttestNeedsAPortThatReadsBack", {"porttest"}, {{"chip.bin", kBlank}}, {}, 2, "",
       "Port 378 cannot read its data register back.", {{"chip.bin", kBlank}}},
      {"OverWithDiff", {"--type", "1", "--over", "diff", "data.bin"}, {}, {}, 2, "",
       "--over does not go with diff", {}},
      {"MissingFile", {"--type", "1", "program"}, {}, {}, 2, "", "program needs a FILE", {}},
      {"FileNotFound", {"--type", "1", "program", "none.bin"}, {{"chip.bin", kBlank}}, {}, 2,
       "", "none.bin: Filename not found.", {{"chip.bin", kBlank}}},
      {"ReadWouldReplaceAFile", {"--type", "1", "read", "out.bin"},
       {{"chip.bin", kImage}, {"out.bin", "old"}}, {}, 2, "", "--force", {{"out.bin", "old"}}},
      {"NoSuchType", {"--type", "3", "blank"}, {}, {}, 2, "", "no type matches \"3\"", {}},
      {"NoTypeNamed", {"--type-name", "27C256", "blank"}, {}, {}, 2, "",
       "no type matches \"27C256\" (velkor-batch types lists them)", {}},
      {"NoTypeSelected", {"blank"}, {}, {}, 2, "",
       "velkor-batch: no device type (--type PART; velkor-batch types lists them)\n", {}},
      {"RangeOutsideTheDevice", {"--type", "1", "--end", "2000", "blank"}, {}, {}, 2, "",
       "--end 002000 is out of range", {}},
      {"BadEnvironment", {"--type", "1", "blank"}, {}, {"VELKOR_SIM_PULSES=0"}, 2, "",
       "VELKOR_SIM_PULSES", {}},
      // A 64 KiB type read on the 8 KiB chip uses another size's socket pattern.
      {"StrictSimulatorSawAViolation", {"--type", "2", "blank"}, {{"chip.bin", kBlank}},
       {"VELKOR_SIM_STRICT=1"}, 3, "Device is BLANK\tlast=00ffff\n", "socket", {}},
  };
  return cases;
}

struct Prepared {
  std::unique_ptr<TempDirectory> dir;
  std::future<BatchRunResult> run;
};

// The simulated 8 KiB chip, which programs at the 5 V of the library's types unless the
// case names another supply.
std::vector<std::string> Environment(const BatchCase& c) {
  std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                          "VELKOR_SIM_SIZE=8K"};
  const bool ownSupply = std::any_of(c.environment.begin(), c.environment.end(), [](auto& s) {
    return s.rfind("VELKOR_SIM_VCC=", 0) == 0;
  });
  if (!ownSupply) environment.push_back("VELKOR_SIM_VCC=5");
  environment.insert(environment.end(), c.environment.begin(), c.environment.end());
  return environment;
}

// The pulse figures velkor-batch prints after programming: one line, pulses counted.
void ExpectPulseLine(const std::string& err, int pulses) {
  const std::string start = "velkor-batch: pulses " + std::to_string(pulses) + " median_us ";
  EXPECT_EQ(err.rfind(start, 0), 0u) << err;
  EXPECT_NE(err.find(" p99_us "), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(BatchE2e, EveryCommandAndExitStatus) {
  std::vector<Prepared> runs;
  for (const BatchCase& c : Cases()) {
    Prepared p;
    p.dir = std::make_unique<TempDirectory>();
    p.dir->WriteFile("TYPEFILE.VLK", kTypes);
    for (const auto& [name, bytes] : c.files) p.dir->WriteFile(name, bytes);
    const std::string path = p.dir->Path();
    p.run = std::async(std::launch::async, [&c, path] {
      return RunBatchProgram(c.args, Environment(c), path);
    });
    runs.push_back(std::move(p));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const BatchCase& c = Cases()[i];
    SCOPED_TRACE(c.name);
    BatchRunResult result = runs[i].run.get();
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.exitCode == 2 || c.exitCode == 3) {
      EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
    } else if (c.pulses >= 0) {
      // The pulse figures first, then the list of bytes passed over, if any.
      const size_t pulseLineEnd = result.err.find('\n') + 1;
      ExpectPulseLine(result.err.substr(0, pulseLineEnd), c.pulses);
      EXPECT_EQ(result.err.substr(pulseLineEnd), c.errPart);
    } else {
      EXPECT_EQ(result.err, c.errPart);
    }
    for (const auto& [name, bytes] : c.after) {
      EXPECT_TRUE(runs[i].dir->ReadFile(name) == bytes) << name << " is not as expected";
    }
    EXPECT_FALSE(runs[i].dir->Exists("CONFIG.VLK")) << "the settings file was written";
  }
}

// Without VELKOR_SIM_SIZE a new chip file takes the type's size; a run refused before
// any device operation (no type) leaves no chip file behind.
TEST(BatchE2e, ANewChipFileTakesTheTypesSizeAndARefusedRunLeavesNone) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", kTypes);
  const std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                                "VELKOR_SIM_STRICT=1"};
  BatchRunResult refused = RunBatchProgram({"blank"}, environment, dir.Path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "velkor-batch: no device type (--type PART; velkor-batch types lists them)\n");
  EXPECT_FALSE(dir.Exists("chip.bin"));
  BatchRunResult blank = RunBatchProgram({"--type", "2", "blank"}, environment, dir.Path());
  EXPECT_EQ(blank.exitCode, 0) << blank.err;
  EXPECT_EQ(blank.out, "Device is BLANK\tlast=00ffff\n");
  EXPECT_EQ(dir.ReadFile("chip.bin"), std::string(65536, '\xFF'));
}

TEST(BatchE2e, TypesListsTheLibraryAndTheSettingsFileIsOnlyRead) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", kTypes);
  dir.WriteFile("CONFIG.VLK", "956\r\n2\r\nDATA.BIN\r\n1\r\n");
  BatchRunResult result = RunBatchProgram({"types"}, {}, dir.Path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "1\t27C64\t8\t0.1\t10\n2\t27C512 Big\t64\t2\t25\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.ReadFile("CONFIG.VLK"), "956\r\n2\r\nDATA.BIN\r\n1\r\n");
}

constexpr const char* kChipHeld =
    "VELKOR_SIM_CHIP: chip.bin: Port 378 not available: chip file in use by another program.";

// While another program holds the chip file, the device commands end in status 2 naming
// it and leave the chip alone; the commands without the device still work.
TEST(BatchE2e, AChipFileHeldElsewhereRefusesOnlyTheDeviceCommands) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", kTypes);
  dir.WriteFile("chip.bin", kBlank);
  dir.WriteFile("data.bin", kImage);
  const int held = open(dir.PathOf("chip.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin"};
  for (const auto& args : std::vector<std::vector<std::string>>{{"--type", "1", "program",
                                                                  "data.bin"},
                                                                 {"--type", "1", "crc"}}) {
    BatchRunResult result = RunBatchProgram(args, environment, dir.Path());
    EXPECT_EQ(result.exitCode, 2) << args.back();
    EXPECT_EQ(result.err, "velkor-batch: " + std::string(kChipHeld) + "\n");
    EXPECT_EQ(result.out, "");
  }
  BatchRunResult types = RunBatchProgram({"types"}, environment, dir.Path());
  EXPECT_EQ(types.exitCode, 0) << types.err;
  EXPECT_EQ(types.out, "1\t27C64\t8\t0.1\t10\n2\t27C512 Big\t64\t2\t25\n");
  BatchRunResult crc = RunBatchProgram({"--type", "1", "crc", "data.bin"}, environment,
                                       dir.Path());
  EXPECT_EQ(crc.exitCode, 0) << crc.err;
  EXPECT_EQ(crc.out, "File loaded OK.\tlast=000000\tcrc=" + Hex(Xmodem(kImage), 4) + "\n");
  close(held);
  EXPECT_TRUE(dir.ReadFile("chip.bin") == kBlank);
}

// Two programs of one chip at once: one claims the chip and programs it, the other is
// refused before it touches it, so the chip holds the one image whole.
TEST(BatchE2e, TwoProgramRunsOnOneChipCannotMixTheirImages) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", kTypes);
  dir.WriteFile("chip.bin", kBlank);
  const std::string other = ImageWithByte(0x10, '\x00');
  dir.WriteFile("one.bin", kImage);
  dir.WriteFile("two.bin", other);
  const std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin"};
  auto one = std::async(std::launch::async, [&] {
    return RunBatchProgram({"--type", "1", "program", "one.bin"}, environment, dir.Path());
  });
  auto two = std::async(std::launch::async, [&] {
    return RunBatchProgram({"--type", "1", "program", "two.bin"}, environment, dir.Path());
  });
  const BatchRunResult first = one.get();
  const BatchRunResult second = two.get();
  ASSERT_EQ(first.exitCode + second.exitCode, 2) << first.err << second.err;
  const BatchRunResult& refused = first.exitCode == 2 ? first : second;
  EXPECT_NE(refused.err.find(kChipHeld), std::string::npos) << refused.err;
  EXPECT_TRUE(dir.ReadFile("chip.bin") == (first.exitCode == 0 ? kImage : other));
}

// The latest value of every control register write of a trace.
int LastControlWrite(const std::string& trace) {
  const size_t at = trace.rfind("w 37a ");
  return at == std::string::npos ? -1 : std::stoi(trace.substr(at + 6, 2), nullptr, 16);
}

// A signal mid-way through programming: a quit-like one winds the run down at a byte and
// reports it; a crash ends it at once through the emergency handler. Either way the
// process ends by the signal with the programmer idle.
struct SignalCase {
  int signal;
  bool crash;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << sigabbrev_np(c.signal); }
};

class BatchSignalE2e : public testing::TestWithParam<SignalCase> {};

TEST_P(BatchSignalE2e, StopsProgrammingAndLeavesTheProgrammerIdle) {
  TempDirectory dir;
  // A 64 KiB chip with 2 ms pulses takes minutes, so the signal comes mid-way.
  dir.WriteFile("TYPEFILE.VLK", kTypes);
  dir.WriteFile("CONFIG.VLK", "888\r\n2\r\n\r\n0\r\n");
  const std::string image = Image(65536);
  dir.WriteFile("data.bin", image);
  BatchProcess process;
  ASSERT_TRUE(process.Start({"program", "data.bin"},
                            {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin", "VELKOR_SIM_SIZE=64K",
                             "VELKOR_TRACE=trace.txt"},
                            dir.Path()));
  // The trace reaches its file in large pieces: a second piece means programming runs.
  for (int i = 0; i < 600 && dir.ReadFile("trace.txt").size() < 128 * 1024; ++i) usleep(50000);
  process.Signal(GetParam().signal);
  BatchRunResult result = process.Finish();
  EXPECT_EQ(result.signal, GetParam().signal);
  const std::string chip = dir.ReadFile("chip.bin");
  ASSERT_EQ(chip.size(), image.size());
  if (GetParam().crash) {
    EXPECT_EQ(result.out, "");
    for (size_t k = 0; k < chip.size(); ++k) {
      ASSERT_TRUE(chip[k] == image[k] || chip[k] == '\xFF') << "byte " << k;
    }
  } else {
    const std::string prefix = "Device programmed correctly up to Last Address.\tlast=";
    ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out;
    const int32_t last = std::stoi(result.out.substr(prefix.size(), 6), nullptr, 16);
    EXPECT_GT(last, 0);
    EXPECT_TRUE(chip == image.substr(0, static_cast<size_t>(last) + 1) +
                            std::string(static_cast<size_t>(65535 - last), '\xFF'));
  }
  const std::string trace = dir.ReadFile("trace.txt");
  // The programmer enable is off (control bit 3 set) and the data latch written 0 last.
  EXPECT_NE(LastControlWrite(trace) & 0x08, 0);
  EXPECT_EQ(trace.rfind("w 378 "), trace.rfind("w 378 00"));
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchSignalE2e,
                         testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGQUIT, false},
                                         SignalCase{SIGUSR1, false}, SignalCase{SIGSEGV, true}),
                         [](const testing::TestParamInfo<SignalCase>& named) {
                           return std::string(sigabbrev_np(named.param.signal));
                         });

}  // namespace
