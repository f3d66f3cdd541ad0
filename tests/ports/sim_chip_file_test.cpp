// The simulated chip's file: created blank, sized by the first device type or fixed by
// its own length and the size setting, refused when unfit, written through at every
// programmed byte, and claimed by one simulator at a time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hardware/sim_platform.h"
#include "ports/sim_port.h"

namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
  return image;
}

class SimChipFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velkor_sim_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::vector<uint8_t> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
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
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(image.data()), 32768);
  SimSettings settings;
  settings.chipFile = path;
  std::string error;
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
  ClockAddress(ctx);
  WriteDataLatch(ctx, 0xA5);
  SetVpp(ctx, true);
  SetWriteMode(ctx, true);
  SetProgramLine(ctx, 0);
  PulseDelay(ctx);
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
