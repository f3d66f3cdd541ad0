// velkor-batch for real boards, in-process over the simulator: byte lanes at program
// and read (keeping the other lanes), reads that save exactly their range, record
// data placed by chip address, --repeat, sums, repeated reads over a flaky cell, and
// the standard streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_questions.h"
#include "batch/batch_run.h"
#include "batch/headless_keyboard.h"
#include "ports/sim_port.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i of a pattern that tells every position from its neighbours.
Bytes Pattern(size_t size, uint8_t seed = 0) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256 + seed);
  return bytes;
}

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

DeviceType Type27C64() {
  DeviceType type;
  SetDescription(type, "27C64 8Kx8");
  type.sizeCode = 13;
  type.vccVolts = 5;
  type.pulseRetries = 10;
  return type;
}

// The batch program's parts over fakes: a simulated 8 KiB chip holding chip.
struct BoardRig {
  explicit BoardRig(Bytes chip = Bytes(8192, 0xFF), SimSettings settings = {}) {
    auto fileSystem = std::make_unique<MemoryFileSystem>();
    files = fileSystem.get();
    settings.chipBytes = 8192;
    auto simPort = std::make_unique<SimPort>(simClock, settings, std::move(chip));
    sim = simPort.get();
    platform = std::make_unique<TestPlatform>(std::move(fileSystem), std::move(simPort));
    const DeviceType type = Type27C64();
    files->SetFile("TYPEFILE.VLK",
                   std::string_view(reinterpret_cast<const char*>(&type), sizeof type));
  }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--type", "1", "--quiet"});
    BatchOptions options;
    std::string error;
    EXPECT_TRUE(ParseBatchOptions(args, options, error)) << error;
    TestPlatform& t = *platform;
    keyboard = std::make_unique<HeadlessKeyboard>(t.signals, [] {});
    questions = std::make_unique<BatchQuestions>(
        BatchAnswers{options.continueAfterFailure, options.force}, nullptr);
    Context ctx{t.state, t.console, *keyboard, t.clock, t.clock, t.tone, t.memory, *files,
                *t.port,  t.signals, *questions};
    output = {};
    return RunBatch(ctx, options, output, {}, {}, [this] { return standardInput; });
  }

  Bytes FileBytes(const std::string& name) const {
    const Bytes* bytes = files->File(name);
    return bytes ? *bytes : Bytes{};
  }

  VirtualClock simClock;  // made before the platform, which takes the simulator over
  std::unique_ptr<TestPlatform> platform;
  MemoryFileSystem* files = nullptr;
  SimPort* sim = nullptr;
  std::unique_ptr<HeadlessKeyboard> keyboard;
  std::unique_ptr<BatchQuestions> questions;
  std::optional<std::string> standardInput;
  BatchOutput output;
};

struct LaneCase {
  int index, width;
  size_t fileBytes;
};

constexpr LaneCase kLaneCases[] = {
    {0, 2, 16384}, {1, 2, 16384}, {0, 4, 32768}, {3, 4, 32768},
    {2, 4, 32768}, {1, 2, 9000},  {1, 4, 20},
};

std::string LaneText(const LaneCase& c) {
  return std::to_string(c.index) + "/" + std::to_string(c.width);
}

// program --lane K/N burns bytes K, K+N, ... of the file; a short file leaves FF.
TEST(BatchBoards, ProgramTakesTheLanesBytes) {
  for (const LaneCase& c : kLaneCases) {
    SCOPED_TRACE(LaneText(c) + " of " + std::to_string(c.fileBytes));
    BoardRig rig;
    const Bytes bus = Pattern(c.fileBytes);
    rig.files->SetFile("bus.bin", bus);
    ASSERT_EQ(rig.Run({"--lane", LaneText(c), "program", "bus.bin"}), 0)
        << rig.output.standardError;
    for (size_t a = 0; a < 8192; ++a) {
      const size_t b = a * static_cast<size_t>(c.width) + static_cast<size_t>(c.index);
      ASSERT_EQ(rig.sim->Chip()[a], b < bus.size() ? bus[b] : 0xFF) << "at " << a;
    }
  }
}

// read --lane K/N puts the chip's bytes at K, K+N, ...: FF elsewhere in a new file, the
// old bytes elsewhere in an existing one.
TEST(BatchBoards, ReadFillsItsLaneAndKeepsTheOthers) {
  const Bytes chip = Pattern(8192, 0x40);
  for (const LaneCase& c : kLaneCases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(LaneText(c) + (existing ? " over a file of " : " new, not ") +
                   std::to_string(c.fileBytes));
      BoardRig rig(chip);
      const Bytes old(c.fileBytes, 0x11);
      if (existing) rig.files->SetFile("bus.bin", old);
      std::vector<std::string> args = {"--lane", LaneText(c), "read", "bus.bin"};
      if (existing) args.insert(args.begin(), "--force");
      ASSERT_EQ(rig.Run(args), 0) << rig.output.standardError;
      const Bytes file = rig.FileBytes("bus.bin");
      const size_t reach = 8192 * static_cast<size_t>(c.width);
      ASSERT_EQ(file.size(), existing ? std::max(reach, old.size()) : reach);
      for (size_t b = 0; b < file.size(); ++b) {
        const bool ours = b % static_cast<size_t>(c.width) == static_cast<size_t>(c.index) &&
                          b < reach;
        const uint8_t other = existing && b < old.size() ? 0x11 : 0xFF;
        ASSERT_EQ(file[b], ours ? chip[b / static_cast<size_t>(c.width)] : other) << "at " << b;
      }
    }
  }
}

// The line's checksums are of the chip's bytes, not of the bus image.
TEST(BatchBoards, TheLinesSumsAreTheChipsBytes) {
  BoardRig rig(Bytes(8192, 0x00));
  ASSERT_EQ(rig.Run({"--lane", "1/2", "read", "odd.bin"}), 0);
  EXPECT_EQ(rig.output.standardOutput,
            "Device contents read OK.\tlast=001fff\tcrc=0000\tcrc32=d8f49994\tsum16=0000\n");
}

// A read of a range saves the range: raw, its bytes alone; as records, at the chip
// addresses, which a program of the same range takes back.
TEST(BatchBoards, AReadOfARangeSavesTheRange) {
  const Bytes chip = Pattern(8192, 3);
  BoardRig rig(chip);
  ASSERT_EQ(rig.Run({"--start", "1000", "--end", "1fff", "read", "part.bin"}), 0);
  EXPECT_EQ(rig.FileBytes("part.bin"), Bytes(chip.begin() + 0x1000, chip.end()));
  ASSERT_EQ(rig.Run({"--start", "1000", "--end", "17ff", "read", "part.hex"}), 0);
  const std::string hex = Text(rig.FileBytes("part.hex"));
  EXPECT_EQ(hex.substr(0, 9), ":10100000");
  EXPECT_NE(hex.find("\r\n:1017F000"), std::string::npos);
  EXPECT_EQ(hex.find("\r\n:101800"), std::string::npos);
  ASSERT_EQ(rig.Run({"--start", "1000", "--end", "17ff", "read", "part.s19"}), 0);
  EXPECT_NE(Text(rig.FileBytes("part.s19")).find("\r\nS1131000"), std::string::npos);

  for (const char* name : {"part.hex", "part.s19"}) {
    SCOPED_TRACE(name);
    BoardRig blank;
    blank.files->SetFile(name, rig.FileBytes(name));
    ASSERT_EQ(blank.Run({"--start", "1000", "--end", "17ff", "program", name}), 0)
        << blank.output.standardError;
    EXPECT_EQ(Bytes(blank.sim->Chip().begin() + 0x1000, blank.sim->Chip().begin() + 0x1800),
              Bytes(chip.begin() + 0x1000, chip.begin() + 0x1800));
    EXPECT_EQ(blank.sim->Chip()[0x0FFF], 0xFF);
    EXPECT_EQ(blank.sim->Chip()[0x1800], 0xFF);
  }
}

// A blank range read as records is the one record a file needs, at the range's start
// (on the lane's bus byte): a verify of the same range takes it back.
TEST(BatchBoards, ABlankRangeReadAsRecordsLiesInTheRange) {
  const struct {
    std::vector<std::string> lane;
    const char* name;
    const char* record;  // the first data record's start
  } cases[] = {
      {{}, "blank.hex", ":10100000"},
      {{}, "blank.s19", "\r\nS1131000"},
      {{"--lane", "1/2"}, "blank.hex", ":10200000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRig rig;
    std::vector<std::string> read = c.lane;
    for (const char* arg : {"--start", "1000", "--end", "17ff", "read", c.name}) {
      read.emplace_back(arg);
    }
    ASSERT_EQ(rig.Run(read), 0) << rig.output.standardError;
    EXPECT_NE(Text(rig.FileBytes(c.name)).find(c.record), std::string::npos)
        << Text(rig.FileBytes(c.name));
    read[read.size() - 2] = "verify";
    EXPECT_EQ(rig.Run(read), 0) << rig.output.standardError;
  }
}

// --repeat fills the range with whole copies of a shorter image, or refuses.
TEST(BatchBoards, RepeatFillsTheRangeWithWholeCopies) {
  const struct {
    std::vector<std::string> args;
    size_t fileBytes;
    int status;
    std::string err;
  } cases[] = {
      {{"--repeat", "program", "img.bin"}, 4096, 0, ""},
      {{"--repeat", "program", "img.bin"}, 2048, 0, ""},
      {{"--repeat", "--start", "1000", "program", "img.bin"}, 1024, 0, ""},
      {{"--repeat", "--lane", "1/2", "program", "img.bin"}, 4096, 0, ""},
      {{"--repeat", "program", "img.bin"}, 3072, 2,
       "velkor-batch: img.bin gives 3072 bytes of the chip from 000000; the range "
       "000000-001fff takes 8192, not a whole number of copies (--repeat)\n"},
      {{"--repeat", "program", "img.bin"}, 16384, 2,
       "velkor-batch: img.bin gives 16384 bytes of the chip from 000000; the range "
       "000000-001fff takes 8192, not a whole number of copies (--repeat)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileBytes) + " " + c.args[1]);
    BoardRig rig;
    const Bytes image = Pattern(c.fileBytes);
    rig.files->SetFile("img.bin", image);
    ASSERT_EQ(rig.Run(c.args), c.status);
    EXPECT_EQ(rig.output.standardError, c.err);
    if (c.status != 0) {
      EXPECT_EQ(rig.sim->Chip(), Bytes(8192, 0xFF));
      continue;
    }
    const bool lane = c.args[1] == "--lane";
    const size_t start = c.args[1] == "--start" ? 0x1000 : 0;
    const size_t copy = lane ? c.fileBytes / 2 : c.fileBytes;
    for (size_t a = start; a < 8192; ++a) {
      const size_t offset = (a - start) % copy;
      ASSERT_EQ(rig.sim->Chip()[a], lane ? image[offset * 2 + 1] : image[offset]) << a;
    }
  }
}

// sums FILE: the file as it is, then the range as a device command takes it.
TEST(BatchBoards, SumsOfTheFileAndOfTheRange) {
  BoardRig rig;
  rig.files->SetFile("check.bin", std::string_view("123456789"));
  ASSERT_EQ(rig.Run({"sums", "check.bin"}), 0);
  EXPECT_EQ(rig.output.standardOutput,
            "file\tbytes=9\tcrc=31c3\tcrc32=cbf43926\tsum16=01dd\n"
            "range 000000-001fff\tbytes=8192\tcrc=4abb\tcrc32=857c5f95\tsum16=d8e6\n");
  EXPECT_EQ(rig.output.standardError, "");
  ASSERT_EQ(rig.Run({"--lane", "0/2", "--end", "4", "sums", "check.bin"}), 0);
  EXPECT_EQ(rig.output.standardOutput.substr(rig.output.standardOutput.find('\n') + 1),
            "range 000000-000004 lane 0/2\tbytes=5\tcrc=04a7\tcrc32=555f3e23\tsum16=0109\n");
  // A file longer than the range: the first line is of all of it, the second of the
  // part the range takes.
  rig.files->SetFile("long.bin", Pattern(16384));
  ASSERT_EQ(rig.Run({"sums", "long.bin"}), 0);
  EXPECT_EQ(rig.output.standardOutput,
            "file\tbytes=16384\tcrc=0cd8\tcrc32=a219c94f\tsum16=e000\n"
            "range 000000-001fff\tbytes=8192\tcrc=19f1\tcrc32=6f8ae152\tsum16=f000\n");
}

// --passes reads the range again and fails on any byte that reads otherwise, listing
// the first ones and how many more, and writes no file.
TEST(BatchBoards, PassesCatchAFlakyCell) {
  const struct {
    std::vector<int32_t> flaky;
    int passes;
    int status;
    std::string message;
    size_t listedLines;
    std::string last;  // the last line on standard error
  } cases[] = {
      {{}, 3, 0, "Device contents read OK.", 0, ""},
      {{0x1234}, 2, 1, "Device reads differ between passes in 1 bytes, first at 001234.", 1,
       "001234 34 b4"},
      {{0x1ff0, 0x10}, 3, 1, "Device reads differ between passes in 2 bytes, first at 000010.",
       2, "001ff0 f0 70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SimSettings settings;
    settings.flakyCells = c.flaky;
    Bytes chip(8192, 0x00);
    for (int32_t a : c.flaky) chip[static_cast<size_t>(a)] = static_cast<uint8_t>(a);
    BoardRig rig(chip, settings);
    ASSERT_EQ(rig.Run({"--passes", std::to_string(c.passes), "read", "dump.bin"}), c.status);
    EXPECT_EQ(rig.output.standardOutput.substr(0, rig.output.standardOutput.find('\t')),
              c.message);
    const std::string& err = rig.output.standardError;
    EXPECT_EQ(static_cast<size_t>(std::count(err.begin(), err.end(), '\n')), c.listedLines);
    if (!c.last.empty()) {
      EXPECT_EQ(err.substr(err.size() - c.last.size() - 1), c.last + "\n");
    }
    EXPECT_EQ(rig.files->File("dump.bin") != nullptr, c.status == 0);
  }
}

TEST(BatchBoards, PassesListTheFirst32AndCountTheRest) {
  SimSettings settings;
  for (int32_t a = 0; a < 40; ++a) settings.flakyCells.push_back(a * 3);
  BoardRig rig(Bytes(8192, 0x00), settings);
  ASSERT_EQ(rig.Run({"--passes", "2", "read", "dump.bin"}), 1);
  const std::string& err = rig.output.standardError;
  EXPECT_EQ(err.substr(0, 20), "000000 00 80\n000003 ");
  EXPECT_NE(err.find("\n00005d 00 80\n... and 8 more\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 33);
}

// FILE "-": standard input to load, standard output to read to, the line then on
// standard error.
TEST(BatchBoards, StandardStreams) {
  const Bytes image = Pattern(8192, 9);
  BoardRig rig;
  rig.standardInput = Text(image);
  ASSERT_EQ(rig.Run({"program", "-"}), 0) << rig.output.standardError;
  EXPECT_EQ(rig.sim->Chip(), image);
  ASSERT_EQ(rig.Run({"--start", "100", "--end", "1ff", "read", "-"}), 0);
  EXPECT_EQ(rig.output.data, Text(Bytes(image.begin() + 0x100, image.begin() + 0x200)));
  EXPECT_EQ(rig.output.standardOutput, "");
  EXPECT_EQ(rig.output.standardError.rfind("Device contents read OK.\tlast=0001ff\tcrc=", 0), 0u);
  // Records come through with --format; without it standard input is raw, and text
  // records in it are refused as a file named raw is.
  rig.standardInput = ":0101000041BD\r\n:00000001FF\r\n";
  ASSERT_EQ(rig.Run({"--format", "hex", "crc", "-"}), 0);
  EXPECT_EQ(rig.output.standardOutput.rfind("File loaded OK.\tlast=", 0), 0u);
  EXPECT_NE(rig.output.standardOutput.find("\tcrc=a33c\t"), std::string::npos);
  ASSERT_EQ(rig.Run({"crc", "-"}), 2);
  EXPECT_EQ(rig.output.standardError,
            "velkor-batch: standard input reads as Intel HEX (--format hex loads its records, "
            "--format raw its text)\n");
  rig.standardInput.reset();
  ASSERT_EQ(rig.Run({"verify", "-"}), 2);
  EXPECT_EQ(rig.output.standardError, "velkor-batch: standard input: Error reading file.\n");
}

// The new options go only with the commands whose rows take them.
TEST(BatchBoards, OptionsGoWithTheirCommands) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--lane", "1/2", "blank"}, "--lane does not go with blank"},
      {{"--repeat", "read", "x.bin"}, "--repeat does not go with read"},
      {{"--passes", "2", "verify", "x.bin"}, "--passes does not go with verify"},
      {{"--passes", "1", "read", "x.bin"}, "bad value for --passes: \"1\""},
      {{"--passes", "17", "read", "x.bin"}, "bad value for --passes: \"17\""},
      {{"--lane", "2/2", "read", "x.bin"}, "bad value for --lane: \"2/2\""},
      {{"--log", "", "blank"}, "bad value for --log: \"\""},
  };
  for (const auto& c : cases) {
    BatchOptions options;
    std::string error;
    EXPECT_FALSE(ParseBatchOptions(c.args, options, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
