// The batch run in-process, over the simulated programmer, a file system in memory and
// a virtual clock: the final status by its precedence, the type lines, what the run
// takes from CONFIG.VLK, a quit request mid-operation, a save that fails after a read,
// and a type larger than the image.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/batch_questions.h"
#include "batch/headless_keyboard.h"
#include "testing/failing_port.h"
#include "testing/memory_file_system.h"
#include "ports/sim_port.h"
#include "testing/test_platform.h"
#include "core/hex_string.h"

namespace {

TEST(BatchRun, ExitStatusPrecedence) {
  struct Case {
    int run;
    int64_t violations;
    int signal;
    int status;
  };
  const Case cases[] = {
      {0, 0, 0, 0},  {1, 0, 0, 1},   {2, 0, 0, 2},   {0, 4, 0, 3},
      {1, 1, 0, 3},  {2, 1, 0, 3},   {0, 0, 15, 143}, {1, 2, 2, 130},
      {2, 0, 1, 129},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineExitStatus(c.run, c.violations, c.signal), c.status)
        << c.run << " " << c.violations << " " << c.signal;
  }
}

DeviceType Type(const char* description, uint8_t sizeCode, uint16_t pulse, uint8_t retries) {
  DeviceType type;
  SetDescription(type, description);
  type.sizeCode = sizeCode;
  SetPulseWidth(type, pulse);
  type.vccVolts = 5;
  type.pulseRetries = retries;
  return type;
}

std::string Records(const std::vector<DeviceType>& types) {
  std::string bytes;
  for (const DeviceType& t : types) bytes.append(reinterpret_cast<const char*>(&t), sizeof t);
  return bytes;
}

// The headless keyboard, with a quit signal that arrives as the run asks for the
// askAt-th time whether one came: a moment between steps, where no key test is.
class QuitOnAsking : public Keyboard {
 public:
  QuitOnAsking(HeadlessKeyboard& inner, TestSignals& signals, int askAt)
      : inner_(inner), signals_(signals), asksLeft_(askAt) {}
  bool KeyPressed() override { return inner_.KeyPressed(); }
  Key ReadKey() override { return inner_.ReadKey(); }
  bool QuitRequested() override {
    if (asksLeft_ > 0 && --asksLeft_ == 0) signals_.quitSignal = SIGTERM;
    return inner_.QuitRequested();
  }

 private:
  HeadlessKeyboard& inner_;
  TestSignals& signals_;
  int asksLeft_;
};

// The batch program's parts over fakes: a simulated 8 KiB chip at 0x378.
struct BatchRig {
  explicit BatchRig(std::vector<int32_t> badCells = {}) {
    auto fileSystem = std::make_unique<MemoryFileSystem>();
    files = fileSystem.get();
    SimSettings settings;
    settings.chipBytes = 8192;
    settings.badCells = std::move(badCells);
    auto simPort = std::make_unique<SimPort>(simClock, settings, std::vector<uint8_t>(8192, 0xFF));
    sim = simPort.get();
    platform = std::make_unique<TestPlatform>(std::move(fileSystem), std::move(simPort));
    files->SetFile("TYPEFILE.VLK", Records({Type("27C64", 13, 0, 10), Type("Twin", 13, 1, 5),
                                            Type("twin", 14, 0, 5), Type("27C040", 19, 0, 5)}));
  }

  int Run(const std::vector<std::string>& args) {
    BatchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBatchOptions(args, options, error)) << error;
    TestPlatform& t = *platform;
    keyboard = std::make_unique<HeadlessKeyboard>(t.signals, [this] {
      if (quitAfterPolls > 0 && --quitAfterPolls == 0) platform->signals.quitSignal = SIGINT;
    });
    questions = std::make_unique<BatchQuestions>(
        BatchAnswers{options.continueAfterFailure, options.force}, nullptr);
    QuitOnAsking asking(*keyboard, t.signals, quitAtAsk);
    Context ctx{t.state, t.console, asking, t.clock, t.clock, t.tone, t.memory, *files,
                *t.port,  t.signals, *questions};
    output = {};
    return RunBatch(ctx, options, output);
  }

  VirtualClock simClock;  // made before the platform, which takes the simulator over
  std::unique_ptr<TestPlatform> platform;
  MemoryFileSystem* files = nullptr;
  SimPort* sim = nullptr;
  std::unique_ptr<HeadlessKeyboard> keyboard;
  std::unique_ptr<BatchQuestions> questions;
  int quitAfterPolls = 0;
  int quitAtAsk = 0;  // the quit comes as the run asks for it this time; 0: never
  BatchOutput output;
};

// Each refusal or failure that has a remedy names it on a line of its own on standard
// error (the outcome line stays as it is); the refusals come before the device is
// touched, so the chip and the simulator's clock stay as they were.
TEST(BatchRun, MessagesNameTheirRemedy) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // a run first, on the same chip
    std::vector<std::string> args;
    int status;
    std::string errEnd;  // the end of standard error
  };
  const Case cases[] = {
      {"no type", {}, {"blank"}, 2,
       "velkor-batch: no device type (--type PART; velkor-batch types lists them)\n"},
      {"a chip not blank before auto", {"--type", "1", "--quiet", "program", "zero.bin"},
       {"--type", "1", "--quiet", "auto", "zero.bin"}, 1,
       "velkor-batch: (auto --over programs over it when the check allows)\n"},
      {"a FILE in no directory", {}, {"--type", "1", "read", "/nodir/x.bin"}, 2,
       "velkor-batch: cannot create /nodir/x.bin: no such directory\n"},
      {"a FILE that is a directory", {}, {"--type", "1", "read", "roms"}, 2,
       "velkor-batch: roms is a directory\n"},
      {"a cut list", {}, {"--type", "1", "diff", "zero.bin"}, 1,
       "00001f 00 ff\n... and 8160 more (--all lists them)\n"},
      {"digits beyond the library", {}, {"--type", "7", "blank"}, 2,
       "velkor-batch: no type 7 (the library holds 4); 2 types match \"7\":\n"
       "1\t27C64\t8\t0.1\t10\n4\t27C040\t512\t0.1\t5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchRig rig;
    rig.files->SetFile("zero.bin", std::string(8192, '\0'));
    rig.files->AddDirectory("roms");
    if (!c.before.empty()) rig.Run(c.before);
    const std::vector<uint8_t> chip = rig.sim->Chip();
    const uint64_t clock = rig.simClock.NowNs();
    EXPECT_EQ(rig.Run(c.args), c.status);
    EXPECT_TRUE(rig.output.standardError.ends_with(c.errEnd)) << rig.output.standardError;
    EXPECT_EQ(rig.sim->Chip(), chip);
    if (c.status == 2) {
      EXPECT_EQ(rig.simClock.NowNs(), clock) << "the device was touched";
    } else {
      EXPECT_GT(rig.simClock.NowNs(), clock) << "the device was not reached";
    }
  }
}

TEST(BatchRun, TypeLinesAndAmbiguousNames) {
  BatchRig rig;
  EXPECT_EQ(rig.Run({"types"}), 0);
  EXPECT_EQ(rig.output.standardOutput,
            "1\t27C64\t8\t0.1\t10\n"
            "2\tTwin\t8\t1\t5\n"
            "3\ttwin\t16\t0.1\t5\n"
            "4\t27C040\t512\t0.1\t5\n");
  EXPECT_EQ(rig.Run({"--type-name", "TWIN", "blank"}), 2);
  EXPECT_EQ(rig.output.standardError,
            "velkor-batch: 2 types match \"TWIN\":\n"
            "2\tTwin\t8\t1\t5\n"
            "3\ttwin\t16\t0.1\t5\n");
  EXPECT_EQ(rig.output.standardOutput, "");
  EXPECT_EQ(rig.Run({"types", "27c0"}), 0);
  EXPECT_EQ(rig.output.standardOutput, "4\t27C040\t512\t0.1\t5\n");
  EXPECT_EQ(rig.Run({"types", "27C256"}), 2);
  EXPECT_EQ(rig.output.standardError,
            "velkor-batch: no type matches \"27C256\" (velkor-batch types lists them)\n");
  EXPECT_EQ(rig.output.standardOutput, "");
}

TEST(BatchRun, TakesThePortAndTheTypeFromTheSettingsFileAndWritesNothing) {
  BatchRig rig;
  const std::string config = "632\r\n1\r\nDATA.BIN\r\n1\r\n";
  rig.files->SetFile("CONFIG.VLK", config);
  rig.files->SetFile("DATA.BIN", std::string(8192, '\0'));
  // The stored port 0x278 has no programmer: refused before any access.
  EXPECT_EQ(rig.Run({"blank"}), 2);
  EXPECT_EQ(rig.output.standardError, "velkor-batch: Port 278 not available: no such port.\n");
  EXPECT_EQ(rig.Run({"--port", "378", "blank"}), 0);
  EXPECT_EQ(rig.output.standardOutput, "Device is BLANK\tlast=001fff\n");
  // The stored data file was not loaded, and the settings file is as it was.
  EXPECT_NE(rig.platform->state.dataFileName, "DATA.BIN");
  const auto* stored = rig.files->File("CONFIG.VLK");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), config);
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
}

TEST(BatchRun, AStoredTypeBeyondTheLibraryIsNoType) {
  BatchRig rig;
  rig.files->SetFile("CONFIG.VLK", "888\r\n9\r\n\r\n0\r\n");
  EXPECT_EQ(rig.Run({"blank"}), 2);
  EXPECT_EQ(rig.output.standardError,
            "velkor-batch: no device type (--type PART; velkor-batch types lists them)\n");
  EXPECT_EQ(rig.Run({"--type", "1", "blank"}), 0);
}

// A port that fails during the device work, in the walk or in the idle state a run
// ends with: status 2, the failure as the outcome line, nothing saved, the programmer
// left idle by the emergency idle.
TEST(BatchRun, APortThatFailsEndsTheRunWithStatusTwo) {
  struct Case {
    int64_t failAt;  // > 0: that access; <= 0: that many before the last of a whole run
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {600, {"--type", "1", "blank"}},
      {600, {"--type", "1", "read", "image.bin"}},
      {-3, {"--type", "1", "--end", "1f", "read", "image.bin"}},  // the idle at the end
  };
  for (const Case& c : cases) {
    int64_t failAt = c.failAt;
    if (failAt <= 0) {
      BatchRig dry;
      auto& port = dry.platform->port;
      auto counting = std::make_unique<FailingPort>(std::move(port), INT64_MAX);
      FailingPort& counted = *counting;
      port = std::move(counting);
      EXPECT_EQ(dry.Run(c.args), 0);
      failAt += counted.Accesses();
    }
    BatchRig rig;
    auto& port = rig.platform->port;
    port = std::make_unique<FailingPort>(std::move(port), failAt);
    const int status = rig.Run(c.args);
    EXPECT_EQ(status, 2) << failAt;
    EXPECT_EQ(CombineExitStatus(status, 0, 0), 2);
    EXPECT_EQ(rig.output.standardOutput.rfind("Port 378 failed: Input/output error.\tlast=", 0),
              0u)
        << rig.output.standardOutput;
    EXPECT_EQ(rig.platform->state.lastOutcome.what, OutcomeKind::PortFailed);
    EXPECT_EQ(rig.files->File("image.bin"), nullptr);
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
    EXPECT_EQ(rig.sim->SignalLatch(), 0x81);
  }
}

TEST(BatchRun, AQuitRequestStopsTheOperationAndLeavesTheProgrammerIdle) {
  BatchRig rig;
  rig.files->SetFile("data.bin", std::string(8192, '\x55'));
  rig.quitAfterPolls = 100;
  EXPECT_EQ(rig.Run({"--type", "1", "program", "data.bin"}), 1);
  EXPECT_EQ(rig.output.standardOutput,
            "Device programmed correctly up to Last Address.\tlast=000063\n");
  EXPECT_EQ(rig.platform->state.lastOutcome.what, OutcomeKind::Stopped);
  EXPECT_EQ(CombineExitStatus(1, 0, rig.platform->signals.quitSignal), 130);
  EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  EXPECT_EQ(rig.sim->SignalLatch(), 0x81);
  EXPECT_EQ(rig.sim->Chip()[0x63], 0x55);
  EXPECT_EQ(rig.sim->Chip()[0x64], 0xFF);
}

// A quit before the operation, or between the read and its save: the outcome line says
// so, never the load's or the read's own message.
TEST(BatchRun, AQuitOutsideTheOperationSaysWhatWasNotDone) {
  struct Case {
    std::vector<std::string> args;
    int quitAtAsk;  // 0: the quit is there from the start
    std::string out;
  };
  const Case cases[] = {
      {{"--type", "1", "diff", "data.bin"}, 0,
       "Stopped before the operation started.\tlast=000000\n"},
      {{"--type", "1", "auto", "data.bin"}, 0,
       "Stopped before the operation started.\tlast=000000\n"},
      // Asked before the read, then after it: the second time, the read is whole.
      {{"--type", "1", "read", "out.bin"}, 2,
       "Device read; out.bin not saved (stopped).\tlast=001fff\tcrc=3063\tcrc32=b4293435\t"
       "sum16=e000\n"},
  };
  for (const Case& c : cases) {
    BatchRig rig;
    rig.files->SetFile("data.bin", std::string(8192, '\x55'));
    if (c.quitAtAsk == 0) rig.platform->signals.quitSignal = SIGTERM;
    rig.quitAtAsk = c.quitAtAsk;
    EXPECT_EQ(rig.Run(c.args), 1) << c.args[2];
    EXPECT_EQ(rig.output.standardOutput, c.out);
    EXPECT_NE(rig.platform->signals.quitSignal, 0);
    EXPECT_EQ(rig.files->File("out.bin"), nullptr);
    EXPECT_EQ(rig.sim->Chip()[0], 0xFF);
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  }
}

TEST(BatchRun, ASaveThatFailsAfterTheReadIsADeviceRunFailure) {
  BatchRig rig;
  rig.files->freeBytes = 9000;  // not the 8192 + 1000 a save demands
  EXPECT_EQ(rig.Run({"--type", "1", "read", "out.bin"}), 1);
  // A blank chip read whole: the CRC of 8192 bytes 0xFF.
  EXPECT_EQ(rig.output.standardOutput,
            "Not enough disk space.\tlast=001fff\tcrc=3063\tcrc32=b4293435\tsum16=e000\n");
  EXPECT_EQ(rig.platform->state.lastOutcome.what, OutcomeKind::NotEnoughSpace);
  EXPECT_EQ(rig.files->File("out.bin"), nullptr);
}

TEST(BatchRun, ATypeLargerThanTheImageIsASetUpError) {
  BatchRig rig;
  rig.platform->memory.available = 400000;  // the image is halved to 256 KiB
  EXPECT_EQ(rig.Run({"--type", "4", "blank"}), 2);
  EXPECT_EQ(rig.output.standardError,
            "velkor-batch: the device type needs 512 KiB of image, but only 256 KiB could be "
            "allocated\n");
}

}  // namespace

namespace {

// A file's form against its name and --format, for program: a file named for a text form
// is read as that form, never as raw bytes; each refused case ends with status 2 before
// the chip is touched.
TEST(BatchRun, FileFormsAgainstTheirNames) {
  const std::string hex = ":0100000041BE\r\n:00000001FF\r\n";
  const std::string srec = "S104000041BA\r\nS9030000FC\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string name;
    std::string content;
    int status;
    std::string err;
    std::string chipStart;  // the chip's first bytes afterwards
  };
  const Case cases[] = {
      {{"program", "rom.txt"}, "rom.txt", hex, 2,
       "velkor-batch: rom.txt reads as Intel HEX (--format hex loads its records, --format raw "
       "its text)\n",
       "\xFF\xFF"},
      {{"program", "rom.bin"}, "rom.bin", "\xEF\xBB\xBF" + srec, 2,
       "velkor-batch: rom.bin reads as S-records (--format srec loads its records, --format raw "
       "its text)\n",
       "\xFF\xFF"},
      {{"--format", "hex", "program", "rom.txt"}, "rom.txt", hex, 0, "", "\x41\xFF"},
      {{"--format", "srec", "program", "rom.bin"}, "rom.bin", srec, 0, "", "\x41\xFF"},
      {{"--format", "raw", "program", "rom.hex"}, "rom.hex", hex, 0, "", ":0"},
      {{"--format", "hex", "program", "rom.bin"}, "rom.bin", "\x12\x34", 2,
       "velkor-batch: rom.bin: line 1 is not an Intel HEX record (--format raw loads its "
       "bytes)\n",
       "\xFF\xFF"},
      {{"program", "page.hex"}, "page.hex", "<!DOCTYPE html>\n<html></html>\n", 2,
       "velkor-batch: page.hex: line 1 is not an Intel HEX record (--format raw loads its "
       "bytes)\n",
       "\xFF\xFF"},
      {{"program", "page.s19"}, "page.s19", "\n\n<!DOCTYPE html>\n", 2,
       "velkor-batch: page.s19: line 3 is not an S-record (--format raw loads its bytes)\n",
       "\xFF\xFF"},
      {{"program", "tool.hex"}, "tool.hex", "; written by a tool\r\n" + hex, 0, "", "\x41\xFF"},
      {{"program", "tool.txt"}, "tool.txt", "# written by a tool\n" + hex, 2,
       "velkor-batch: tool.txt reads as Intel HEX (--format hex loads its records, --format raw "
       "its text)\n",
       "\xFF\xFF"},
      {{"program", "late.hex"}, "late.hex", ":0100000041BE\r\n; late\r\n:00000001FF\r\n", 2,
       "velkor-batch: late.hex: Bad HEX record at line 2.\n", "\xFF\xFF"},
      {{"--format", "raw", "program", "page.hex"}, "page.hex", "<!", 0, "", "<!"},
      {{"program", "rom.bin"}, "rom.bin", "\x12\x34", 0, "", "\x12\x34"},
  };
  for (const Case& c : cases) {
    BatchRig rig;
    rig.files->SetFile(c.name, c.content);
    std::vector<std::string> args = {"--type", "1", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(rig.Run(args), c.status) << c.args[c.args.size() - 1];
    EXPECT_EQ(rig.output.standardError, c.err);
    const std::vector<uint8_t>& chip = rig.sim->Chip();
    EXPECT_EQ(std::string(chip.begin(), chip.begin() + 2), c.chipStart) << c.args[0];
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  }
}

}  // namespace

namespace {

// Twenty cells that never change: with --continue both program and auto count them all
// after last= and list the first sixteen, in address order, on standard error, and say how
// many more there were.
TEST(BatchRun, ContinueCountsThePassedOverBytesAndListsTheFirstSixteen) {
  std::vector<int32_t> bad;
  for (int32_t i = 0; i < 20; ++i) bad.push_back(0x100 + 0x31 * i);
  std::string expectedList;
  for (int i = 0; i < 16; ++i) {
    expectedList += HexString(bad[static_cast<size_t>(i)], 6) + " 00 ff\n";
  }
  expectedList += "... and 4 more\n";
  struct Case {
    const char* command;
    std::string out;
  };
  const Case cases[] = {
      {"program", "Device programmed, but some bytes FAILED.\tlast=001fff\tfailed=20\n"},
      // The compare stops at the first byte passed over.
      {"auto", "Device does NOT compare with memory.\tlast=000100\tfailed=20\n"},
  };
  for (const Case& c : cases) {
    BatchRig rig(bad);
    rig.files->SetFile("zero.bin", std::string(8192, '\0'));
    EXPECT_EQ(rig.Run({"--type", "1", "--quiet", "--continue", c.command, "zero.bin"}), 1)
        << c.command;
    EXPECT_EQ(rig.output.standardOutput, c.out);
    EXPECT_EQ(rig.output.standardError, expectedList) << c.command;
  }
  // Without --continue the first bad cell stops the run, and the line has no count.
  BatchRig rig(bad);
  rig.files->SetFile("zero.bin", std::string(8192, '\0'));
  EXPECT_EQ(rig.Run({"--type", "1", "--quiet", "program", "zero.bin"}), 1);
  EXPECT_EQ(rig.output.standardOutput, "Device FAILED to program correctly.\tlast=000100\n");
  EXPECT_EQ(rig.output.standardError, "");
}

}  // namespace

namespace {

// Standard error without the pulse figures a programming run ends with.
std::string WithoutPulseFigures(const std::string& err) {
  const std::string start = "velkor-batch: pulses ";
  const size_t at = err.find(start);
  if (at == std::string::npos) return err;
  return err.substr(0, at) + err.substr(err.find('\n', at) + 1);
}

// A file against the range, before the device is touched: a longer raw file, or records
// with data outside the range, are refused unless --ignore-size; a shorter raw file goes
// on with a note (none with --quiet). A record's address is the chip address it goes to,
// whatever the range's start.
TEST(BatchRun, FilesAgainstTheRange) {
  struct Case {
    std::vector<std::string> args;
    std::string content;
    int status;
    std::string err;
    uint8_t chipFirst;  // the chip's first byte afterwards, or at 0x100 for rom.hex
  };
  const std::string zeros16k(16384, '\0');
  const std::string hexAt100 = ":0101000041BD\r\n:00000001FF\r\n";
  const Case cases[] = {
      {{"program", "rom.bin"}, zeros16k, 2,
       "velkor-batch: rom.bin holds 16384 bytes; the range 000000-001fff takes 8192 "
       "(--ignore-size takes the first 8192)\n",
       0xFF},
      {{"--ignore-size", "program", "rom.bin"}, zeros16k, 0, "", 0x00},
      {{"--start", "100", "--end", "1ff", "auto", "rom.bin"}, std::string(512, '\0'), 2,
       "velkor-batch: rom.bin holds 512 bytes; the range 000100-0001ff takes 256 "
       "(--ignore-size takes the first 256)\n",
       0xFF},
      {{"compare", "rom.bin"}, std::string(4096, '\xFF'), 0,
       "velkor-batch: rom.bin holds 4096 bytes; the range 000000-001fff takes 8192 "
       "(the rest is taken as FF)\n",
       0xFF},
      {{"--quiet", "program", "rom.bin"}, std::string(1, '\0'), 0, "", 0x00},
      {{"program", "rom.bin"}, std::string(8192, '\0'), 0, "", 0x00},
      {{"--start", "100", "--end", "1ff", "program", "rom.hex"}, hexAt100, 0, "", 0x41},
      {{"--start", "200", "--end", "2ff", "program", "rom.hex"}, hexAt100, 2,
       "velkor-batch: rom.hex has data at 000100, beyond the range 000200-0002ff "
       "(--ignore-size leaves it out)\n",
       0xFF},
      {{"--end", "ff", "verify", "rom.hex"}, hexAt100, 2,
       "velkor-batch: rom.hex has data at 000100, beyond the range 000000-0000ff "
       "(--ignore-size leaves it out)\n",
       0xFF},
      {{"--ignore-size", "--start", "200", "--end", "2ff", "program", "rom.hex"}, hexAt100, 0,
       "", 0xFF},
      {{"program", "rom.hex"}, hexAt100, 0, "", 0x41},
  };
  for (const Case& c : cases) {
    BatchRig rig;
    const std::string& name = c.args.back();
    rig.files->SetFile(name, c.content);
    std::vector<std::string> args = {"--type", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args[2] + " " + name + " of " + std::to_string(c.content.size()));
    EXPECT_EQ(rig.Run(args), c.status);
    EXPECT_EQ(WithoutPulseFigures(rig.output.standardError), c.err);
    EXPECT_EQ(rig.sim->Chip()[name == "rom.hex" ? 0x100 : 0], c.chipFirst);
    EXPECT_FALSE(rig.sim->ProgrammerEnabled());
  }
}

}  // namespace
