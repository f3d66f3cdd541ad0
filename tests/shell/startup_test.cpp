// The whole program from its entry routine on the test platform: start-up order, the
// memory check, the color sets, and what quitting leaves behind.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "core/device_type.h"
#include "linux/posix_file_system.h"
#include "ports/sim_port.h"
#include "platform/temp_directory.h"
#include "linux/temporary_files.h"
#include "screen/screen_primitives.h"
#include "testing/test_platform.h"

namespace {

// Runs the program through RunVelkor with scripted keys, over a real temporary directory and a
// simulated port, then checks the state, screen and files it leaves. Started joins the parts: it
// builds the platform, sets the free memory, and its Run queues the keys before entering the
// program, so the keys must include one that quits. The directory belongs to the test and outlives
// Started, so a second Started on it acts as the next run. The calibration test alone bypasses
// RunVelkor and uses MessageWatch in place of the keyboard and the tick source.
struct Started {
  explicit Started(const TempDirectory& directory, int64_t freeMemory = 64 << 20)
      : t(std::make_unique<PosixFileSystem>(directory.Path()), MakeSim(simClock)) {
    t.memory.available = freeMemory;
  }
  static std::unique_ptr<PortIo> MakeSim(Clock& clock) {
    std::string error;
    SimSettings settings;
    // The same size as EightKibType, whose size code 13 stands for 2^13 = 8192 bytes.
    settings.chipBytes = 8192;
    return CreateSimPort(clock, settings, error);
  }
  int Run(std::string_view keys, std::vector<std::string> arguments = {}) {
    t.keyboard.Type(keys);
    return RunVelkor(t.ctx, arguments).exitCode;
  }
  // Declared before t, because members are built in this order and the port made for t is given
  // this clock.
  VirtualClock simClock;
  TestPlatform t;
};

DeviceType EightKibType() {
  DeviceType type;
  SetDescription(type, "2764");
  type.sizeCode = 13;
  type.vccVolts = 5;
  SetPulseWidth(type, 1);
  type.pulseRetries = 10;
  return type;
}

// A keyboard that notes the message row each time the screen is shown, and ticks that
// note it while the calibration measures (the second reading).
class MessageWatch : public Keyboard, public TickSource {
 public:
  explicit MessageWatch(TestPlatform& t) : t_(t) {}
  bool KeyPressed() override { return t_.keyboard.KeyPressed(); }
  Key ReadKey() override { return t_.keyboard.ReadKey(); }
  bool QuitRequested() override { return t_.keyboard.QuitRequested(); }
  void ShowScreen() override { shown.push_back(t_.Row(kMessageRow)); }
  uint32_t ReadTicks() override {
    // The count is raised after the comparison: the first call returns 0, the second notes the row
    // and returns 55, and later ones also return 55.
    if (reads_++ == 1) duringMeasurement = t_.Row(kMessageRow);
    return reads_ == 1 ? 0 : 55;
  }
  std::vector<std::string> shown;
  std::string duringMeasurement;

 private:
  TestPlatform& t_;
  int reads_ = 0;
};

TEST(Startup, TheCalibrationWaitIsShownBeforeTheMeasurementAndClearedAfter) {
  TestPlatform t;
  t.StartUpState();
  MessageWatch watch(t);
  // watch is passed twice, as the keyboard and as the tick source, so one object sees both the
  // showing and the measurement.
  Context ctx{t.state, t.console, watch, t.clock, watch, t.tone, t.memory, *t.files, *t.port, t.signals, t.questions};
  CalibrateTimerShowingWait(ctx);
  EXPECT_NE(watch.duringMeasurement.find("Calibrating Timer..."), std::string::npos);
  ASSERT_EQ(watch.shown.size(), 1u);
  EXPECT_EQ(watch.shown[0], watch.duringMeasurement);
  EXPECT_EQ(t.Row(kMessageRow), std::string(80, ' '));
}

TEST(Startup, FirstRunWithoutFilesQuitsCleanly) {
  TempDirectory directory;
  Started run(directory);
  EXPECT_EQ(run.Run("q"), 0);
  EXPECT_FALSE(run.t.keyboard.Exhausted());

  const ProgramState& s = run.t.state;
  EXPECT_EQ(s.lastBlock, 63);
  EXPECT_EQ(s.crc16, 0x1EF0);
  EXPECT_EQ(s.deviceIndex, 0);
  EXPECT_EQ(s.startAddress, 0);
  EXPECT_EQ(s.endAddress, 0);
  EXPECT_GT(s.pulseLoopCount, 0);
  // The file is written on quitting even though none existed: base 888, which is 0x378, no type,
  // no data file and the ID check off.
  EXPECT_EQ(directory.ReadFile("CONFIG.VLK"), "888\r\n0\r\n\r\n0\r\n");

  // The programmer is idle: 5 V, no programming voltage, programLine high.
  EXPECT_EQ(s.signalShadow, 0x81);
  EXPECT_EQ(s.socketShadow & 0x11, 0);
  EXPECT_EQ(run.t.SimViolationCount(), 0) << run.t.SimViolations();
  // A cleared light-grey-on-black screen and a visible cursor.
  EXPECT_TRUE(run.t.console.CursorVisible());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // ASSERT stops at the first wrong cell rather than reporting up to 2000 of them.
      ASSERT_EQ(run.t.console.At(column, row), (Cell{' ', 0x07})) << column << "," << row;
    }
  }
}

TEST(Startup, RemovesTheTemporariesAnEarlierRunLeft) {
  TempDirectory directory;
  // Made before this run began, so left over even though it bears this process's id.
  directory.WriteFile(TemporaryName(4), "half a save");
  // A dot file that is not one of the program's temporaries; the clean-up must leave it.
  directory.WriteFile(".velkor-notes.txt", "kept");
  Started run(directory);
  EXPECT_EQ(run.Run("q"), 0);
  EXPECT_EQ(directory.Names(), (std::set<std::string>{".velkor-notes.txt", "CONFIG.VLK"}));
}

TEST(Startup, MemoryCheckHalvesTheImageAndTakesOneKey) {
  struct Case {
    int64_t available;
    uint8_t lastBlock;
    const char* config;  // h acts on the menu only when the warning did not take it
  };
  // 525000 is the least amount that keeps all 64 blocks. With enough memory, h reaches the menu
  // and moves the base from 888 to 632 (0x278); one byte less and the warning takes h, so 888
  // stays.
  const Case cases[] = {
      {525000, 63, "632\r\n0\r\n\r\n0\r\n"},
      {524999, 31, "888\r\n0\r\n\r\n0\r\n"},
  };
  for (const auto& c : cases) {
    TempDirectory directory;
    Started run(directory, c.available);
    run.Run("hq");
    EXPECT_EQ(run.t.state.lastBlock, c.lastBlock) << c.available;
    // Block 32 is the first of the upper half, which is allocated only with full memory.
    EXPECT_EQ(run.t.state.DataBuffer[32] != nullptr, c.lastBlock == 63);
    EXPECT_EQ(directory.ReadFile("CONFIG.VLK"), c.config) << c.available;
  }
}

TEST(Startup, MemoryWarningTakesAnExtendedKeyWhole) {
  TempDirectory directory;
  Started run(directory, 1000);
  // Queued ahead of the q from Run. If the warning took only the first part of this key, the H
  // would reach the menu and move the base away from 0x378.
  run.t.keyboard.PressExtended('H');
  run.Run("q");
  EXPECT_EQ(run.t.state.portBase, 0x378);
  EXPECT_FALSE(run.t.keyboard.Exhausted());
}

TEST(Startup, OnlyCapitalMSelectsMonochrome) {
  struct Case {
    std::vector<std::string> arguments;
    bool monochrome;
  };
  // The last row shows that M counts only as the first argument.
  const Case cases[] = {{{"M"}, true}, {{"m"}, false}, {{}, false}, {{"X", "M"}, false}};
  for (const auto& c : cases) {
    TempDirectory directory;
    Started run(directory);
    run.Run("q", c.arguments);
    EXPECT_EQ(run.t.state.ColorScheme, c.monochrome ? kMonochromeSet : kColorSet);
  }
}

TEST(Startup, SettingsAndDataFileComeBackOnTheNextRun) {
  TempDirectory directory;
  DeviceType type = EightKibType();
  // The type file is a plain dump of records, so this single one becomes type 1, the number on the
  // second line of CONFIG.VLK.
  directory.WriteFile("TYPEFILE.VLK",
                      std::string(reinterpret_cast<const char*>(&type), sizeof type));
  directory.WriteFile("data.bin", std::string(8192, 'A'));
  // The lines are the base in decimal (956 is 0x3BC), the type number, the data file and the ID
  // check.
  directory.WriteFile("CONFIG.VLK", "956\r\n1\r\ndata.bin\r\n1\r\n");
  {
    Started run(directory);
    run.Run("iq");  // the ID check goes off again before quitting
    EXPECT_EQ(run.t.state.deviceIndex, 1);
    EXPECT_EQ(run.t.state.lastMessage, "File loaded OK.");
    EXPECT_EQ(run.t.tone.beeps, 0);  // loaded without a question or a beep
    EXPECT_EQ(run.t.state.endAddress, 0x1FFF);
    // The last of the 8192 bytes, which shows that the whole file was loaded.
    EXPECT_EQ((*run.t.state.DataBuffer[0])[8191], 'A');
    ASSERT_NE(run.t.Simulator(), nullptr);
    EXPECT_EQ(run.t.SimViolationCount(), 0) << run.t.SimViolations();
  }
  // Only the last line differs from the file written above, because i turned the ID check off.
  EXPECT_EQ(directory.ReadFile("CONFIG.VLK"), "956\r\n1\r\ndata.bin\r\n0\r\n");
  Started again(directory);
  again.Run("q");
  EXPECT_EQ(again.t.state.portBase, 0x3BC);
  EXPECT_FALSE(again.t.state.idCheck);
  EXPECT_EQ(again.t.state.dataFileName, "data.bin");
}

}  // namespace
