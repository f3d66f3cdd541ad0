// check, diff and --over in-process, over the simulated programmer and a file system in
// memory: the outcome line, the status, the bytes listed on standard error, and the chip
// afterwards.
#include "batch/batch_comparisons.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_questions.h"
#include "batch/batch_run.h"
#include "batch/headless_keyboard.h"
#include "ports/sim_port.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

// This is 2 to the 13th, matching the sizeCode of 13 in the rig's type record, so the chip,
// rom.bin and the range used without --end all stop at 1fff.
constexpr int32_t kChip = 8192;

// The cast wraps at 256, and since 7 is odd, each run of 256 addresses takes every byte value
// once. Address 0 gives 03, 0x10 gives 73, and FF turns up once per run, first at 0x24. The
// expected counts below rest on these values.
uint8_t Pattern(int32_t a) { return static_cast<uint8_t>(a * 7 + 3); }

// The pattern as a file's bytes.
std::string PatternFile() {
  std::string bytes(kChip, '\0');
  for (int32_t a = 0; a < kChip; ++a) bytes[a] = static_cast<char>(Pattern(a));
  return bytes;
}

std::vector<uint8_t> PatternChip() {
  std::vector<uint8_t> chip(kChip);
  for (int32_t a = 0; a < kChip; ++a) chip[a] = Pattern(a);
  return chip;
}

// velkor-batch's run over a simulated 8 KiB chip holding chip, one 27C64 in the
// library and the pattern in rom.bin.
struct ComparisonRig {
  // The raw pointers are taken before the objects are moved into the platform, which owns them
  // from then on, so files and sim are valid only as long as the platform lives.
  explicit ComparisonRig(std::vector<uint8_t> chip) {
    auto fileSystem = std::make_unique<MemoryFileSystem>();
    files = fileSystem.get();
    SimSettings settings;
    settings.chipBytes = kChip;
    auto simPort = std::make_unique<SimPort>(simClock, settings, std::move(chip));
    sim = simPort.get();
    platform = std::make_unique<TestPlatform>(std::move(fileSystem), std::move(simPort));
    DeviceType type;
    SetDescription(type, "27C64");
    type.sizeCode = 13;
    type.vccVolts = 5;
    type.pulseRetries = 5;
    // The library is read as raw DeviceType records, so this single record is the one that --type
    // 1 selects.
    files->SetFile("TYPEFILE.VLK", std::string(reinterpret_cast<const char*>(&type), sizeof type));
    files->SetFile("rom.bin", PatternFile());
  }

  // Runs one command line against the rig. Chip and files carry over from one run to the next,
  // while the keyboard, the questions and the context are built anew. A parse error marks the test
  // failed but does not stop it here.
  int Run(const std::vector<std::string>& args) {
    BatchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBatchOptions(args, options, error)) << error;
    TestPlatform& t = *platform;
    HeadlessKeyboard keyboard(t.signals);
    BatchQuestions questions(BatchAnswers{options.continueAfterFailure, options.force}, nullptr);
    Context ctx{t.state, t.console, keyboard, t.clock, t.clock, t.tone, t.memory, *files,
                *t.port,  t.signals, questions};
    output = {};
    return RunBatch(ctx, options, output);
  }

  // Declared ahead of the platform so that it is destroyed after it: the simulated port inside the
  // platform is built on this clock.
  VirtualClock simClock;
  std::unique_ptr<TestPlatform> platform;
  MemoryFileSystem* files = nullptr;
  SimPort* sim = nullptr;
  BatchOutput output;
};

// The pattern chip with bits changed: 0x10 holds 1s where 0s are wanted, 0x20 and 0x30
// hold 0s where 1s are wanted.
std::vector<uint8_t> ChangedChip() {
  std::vector<uint8_t> chip = PatternChip();
  chip[0x10] = 0xFF;
  chip[0x20] = 0x00;
  chip[0x30] = 0x00;
  return chip;
}

// One line of the list on standard error: address, byte wanted, byte read. Line(0x20, 0xE3, 0x00)
// gives "000020 e3 00" and a newline, 13 characters, which fit the buffer with their terminator.
std::string Line(int32_t address, uint8_t wanted, uint8_t read) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x %02x %02x\n", address, wanted, read);
  return text;
}

int Bits(uint8_t value) { return std::popcount(value); }

TEST(BatchComparisons, CheckSaysWhetherTheChipCanTakeTheFile) {
  // FF can become any byte, because programming only turns 1s to 0s. The second change sits at the
  // last address, so the count of 2 also shows that the check reaches the end of the range.
  std::vector<uint8_t> underProgrammed = PatternChip();
  underProgrammed[0x10] = 0xFF;
  underProgrammed[0x1FFF] = 0xFF;
  ComparisonRig canTake(underProgrammed);
  EXPECT_EQ(canTake.Run({"--type", "1", "check", "rom.bin"}), 0);
  EXPECT_EQ(canTake.output.standardOutput,
            "Device can take the image: 2 bytes to program.\tlast=001fff\n");
  EXPECT_EQ(canTake.output.standardError, "");

  // Three bytes differ here, but 0x10 holds FF and only needs programming, so just 0x20 and 0x30
  // are counted and listed.
  ComparisonRig needsErasing(ChangedChip());
  EXPECT_EQ(needsErasing.Run({"--type", "1", "check", "rom.bin"}), 1);
  EXPECT_EQ(needsErasing.output.standardOutput,
            "Device needs erasing: 2 bytes need a 0 turned to 1, first at 000020.\t"
            "last=001fff\n");
  EXPECT_EQ(needsErasing.output.standardError,
            Line(0x20, Pattern(0x20), 0x00) + Line(0x30, Pattern(0x30), 0x00));
  EXPECT_EQ(needsErasing.sim->Chip(), ChangedChip());
}

TEST(BatchComparisons, ProgramOverRefusesAChipThatNeedsErasingBeforeAnyPulse) {
  for (const char* command : {"program", "auto"}) {
    ComparisonRig rig(ChangedChip());
    EXPECT_EQ(rig.Run({"--type", "1", "--over", command, "rom.bin"}), 1) << command;
    EXPECT_EQ(rig.output.standardOutput,
              "Device needs erasing: 2 bytes need a 0 turned to 1, first at 000020.\t"
              "last=001fff\n")
        << command;
    // Pulses are counted apart from the chip's contents, since a pulse on a byte that already
    // holds its value would leave no trace in them.
    EXPECT_EQ(rig.sim->PulsesGiven(), 0) << command;
    EXPECT_EQ(rig.sim->Chip(), ChangedChip()) << command;
    EXPECT_FALSE(rig.sim->ProgrammerEnabled()) << command;
  }
}

TEST(BatchComparisons, ProgramOverProgramsAChipThatCanTakeTheFile) {
  struct Case {
    const char* command;
    const char* out;
  };
  const Case cases[] = {
      {"program", "Device has been programmed OK.\tlast=001fff\n"},
      {"auto", "Device checked, Programmed and Compared OK\tlast=001fff\n"},
  };
  for (const Case& c : cases) {
    // The lower half already holds the file and the upper half is blank, so every byte can still
    // reach its wanted value without erasing.
    std::vector<uint8_t> chip = PatternChip();
    for (int32_t a = 0x1000; a < kChip; ++a) chip[a] = 0xFF;  // a table still to add
    ComparisonRig rig(chip);
    EXPECT_EQ(rig.Run({"--type", "1", "--over", c.command, "rom.bin"}), 0) << c.command;
    EXPECT_EQ(rig.output.standardOutput, c.out);
    EXPECT_EQ(rig.sim->Chip(), PatternChip()) << c.command;
  }
  // Without --over the auto program still wants a blank chip.
  ComparisonRig rig(PatternChip());
  // The first byte of the pattern is 03, not FF, so the blank check ends at address 0, which is
  // the last= shown.
  EXPECT_EQ(rig.Run({"--type", "1", "auto", "rom.bin"}), 1);
  EXPECT_EQ(rig.output.standardOutput, "Device FAILED Blank check.\tlast=000000\n");
}

TEST(BatchComparisons, DiffCountsEveryDifferenceAndListsThem) {
  ComparisonRig rig(ChangedChip());
  EXPECT_EQ(rig.Run({"--type", "1", "diff", "rom.bin"}), 1);
  // At 0x10 the file wants 73, which has three 0 bits, and the chip reads FF: 3 bits to program.
  // The chip's 00 at 0x20 and 0x30 misses the 1s of E3 and 53, 5 + 4 = 9 bits to erase. The line
  // therefore reports 12 bits in all.
  const int toProgram = Bits(static_cast<uint8_t>(~Pattern(0x10)));
  const int toErase = Bits(Pattern(0x20)) + Bits(Pattern(0x30));
  EXPECT_EQ(rig.output.standardOutput,
            "Device differs in 3 bytes (" + std::to_string(toProgram + toErase) + " bits: " +
                std::to_string(toProgram) + " 1 where 0 was wanted, " + std::to_string(toErase) +
                " 0 where 1 was wanted), first at 000010.\tlast=001fff\n");
  EXPECT_EQ(rig.output.standardError, Line(0x10, Pattern(0x10), 0xFF) +
                                          Line(0x20, Pattern(0x20), 0x00) +
                                          Line(0x30, Pattern(0x30), 0x00));

  ComparisonRig same(PatternChip());
  EXPECT_EQ(same.Run({"--type", "1", "--at-6v", "diff", "rom.bin"}), 0);
  EXPECT_EQ(same.output.standardOutput, "Device compares with memory OK.\tlast=001fff\n");
}

TEST(BatchComparisons, DiffListsTheFirst32UnlessAllAreAskedFor) {
  std::vector<uint8_t> blank(kChip, 0xFF);
  for (bool all : {false, true}) {
    ComparisonRig rig(blank);
    // The file holds exactly the 64 bytes that --end 3f leaves in the range, so no note about its
    // size joins the list on standard error.
    rig.files->SetFile("range.bin", PatternFile().substr(0, 0x40));
    std::vector<std::string> args = {"--type", "1", "--end", "3f", "diff", "range.bin"};
    if (all) args.insert(args.begin(), "--all");
    EXPECT_EQ(rig.Run(args), 1);
    std::string listed;
    int lines = 0;
    // The cut list covers 00 to 1f, which is 32 differing bytes in a row. With --all the loop goes
    // on to 3f and skips 0x24, where the file itself wants FF, giving 63 lines; 63 - 32 is the 31
    // in the closing line.
    for (int32_t a = 0; a < 0x40 && (all || lines < 32); ++a) {
      if (Pattern(a) == 0xFF) continue;
      listed += Line(a, Pattern(a), 0xFF);
      ++lines;
    }
    // The cut list says how many it left out, and how to list them.
    if (!all) listed += "... and 31 more (--all lists them)\n";
    EXPECT_EQ(rig.output.standardError, listed) << all;
  }
}

// The file checks hold for check, diff and --over as for program: a file that does not
// fit the range or disagrees with its name ends with status 2 before the chip is touched.
TEST(BatchComparisons, TheFileChecksComeBeforeTheDevice) {
  // One data record that puts 41 at address 0, then the end record.
  const std::string hex = ":0100000041BE\r\n:00000001FF\r\n";
  struct Case {
    std::vector<std::string> args;
    std::string name;
    std::string content;
    int status;
    std::string err;
  };
  const std::string tooLong =
      "velkor-batch: big.bin holds 16384 bytes; the range 000000-001fff takes 8192 "
      "(--ignore-size takes the first 8192)\n";
  // The oversized file is all FF so that, once --ignore-size cuts it to 8192 bytes, it agrees with
  // the blank chip and the check ends with 0.
  const Case cases[] = {
      {{"check", "big.bin"}, "big.bin", std::string(16384, '\xFF'), 2, tooLong},
      {{"diff", "big.bin"}, "big.bin", std::string(16384, '\xFF'), 2, tooLong},
      {{"--over", "program", "big.bin"}, "big.bin", std::string(16384, '\xFF'), 2, tooLong},
      {{"--over", "auto", "big.bin"}, "big.bin", std::string(16384, '\xFF'), 2, tooLong},
      {{"--ignore-size", "check", "big.bin"}, "big.bin", std::string(16384, '\xFF'), 0, ""},
      {{"diff", "rom.txt"}, "rom.txt", hex, 2,
       "velkor-batch: rom.txt reads as Intel HEX (--format hex loads its records, --format raw "
       "its text)\n"},
      {{"--end", "ff", "--format", "hex", "check", "rom.txt"}, "rom.txt", hex, 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> blank(kChip, 0xFF);
    ComparisonRig rig(blank);
    rig.files->SetFile(c.name, c.content);
    std::vector<std::string> args = {"--type", "1", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.front() + " " + c.name);
    EXPECT_EQ(rig.Run(args), c.status);
    EXPECT_EQ(rig.output.standardError, c.err);
    // A refused file yields no outcome line at all, only the message on standard error.
    if (c.status == 2) {
      EXPECT_EQ(rig.output.standardOutput, "");
    }
    EXPECT_EQ(rig.sim->Chip(), blank);
    EXPECT_EQ(rig.sim->PulsesGiven(), 0);
  }
}

}  // namespace
