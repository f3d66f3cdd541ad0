// Keys as the operator meets them on a real terminal: a main-menu key shows its effect
// within a fraction of a second wherever in the idle loop it lands, keys typed while
// the terminal is too small to show the screen do nothing, and a terminal that cannot
// place the cursor is refused before the program starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/journey_support.h"
#include "e2e/pty_harness.h"
#include "platform/temp_directory.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kStartMs = 30000;
constexpr int kStepMs = 5000;
// Generous against the idle call of 100 ms and a frame: a pty test on a loaded machine.
constexpr int kKeyEffectMs = 300;

std::vector<std::string> SimEnvironment(const TempDirectory& directory) {
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(directory.Path());
  environment.push_back("VELKOR_PORT=sim");
  environment.push_back("VELKOR_SIM_CHIP=" + directory.PathOf("chip.bin"));
  environment.push_back("VELKOR_SIM_SIZE=8K");
  environment.push_back("VELKOR_TRACE=" + directory.PathOf("trace.txt"));
  return environment;
}

// Starts the program on the simulator in directory and waits for the main menu.
void StartAtTheMainMenu(const TempDirectory& directory, PtyHarness& pty) {
  ASSERT_FALSE(directory.Path().empty());
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, SimEnvironment(directory), directory.Path()));
  ASSERT_TRUE(pty.WaitForText("Options", kStartMs)) << pty.ScreenText();
}

// Q at the main menu: the program ends with status 0.
void QuitAtTheMainMenu(PtyHarness& pty) {
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kStepMs));
  EXPECT_EQ(pty.ExitCode(), 0);
}

// Reads the program's output for ms milliseconds, whatever it shows.
void Idle(PtyHarness& pty, int ms) {
  pty.WatchUntil([] { return false; }, ms);
}

// The ID check value behind the main menu's "ID Check : " line.
std::string IdCheck(const PtyHarness& pty) { return pty.Text(21, 17, 3); }

// The name on the status panel's Filename line.
std::string FileNameShown(const PtyHarness& pty) { return pty.Text(44, 11, 12); }

// With a device selected, a main-menu pass waits some 300 ms (the read socket lines'
// settle waits, then the idle call) before it first looks for a key. F, letters and Esc
// typed as soon as the pass that I started shows, then F 200 ms after the Esc, all arrive
// in those waits: Esc ends the first edit however late the program reads it, and the second F
// starts a new one (not Alt+F, which the editor would ignore).
TEST(KeysE2e, EscTypedDuringTheIdleWaitsIsEscWhenReadLate) {
  TempDirectory directory;
  directory.WriteFile("TYPEFILE.VLK", journey::TypeRecord("27C64", 13, 0));
  directory.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  PtyHarness pty;
  StartAtTheMainMenu(directory, pty);
  if (HasFatalFailure()) return;
  for (const char* name : {"XY", "Z"}) {
    Idle(pty, 500);
    const std::string before = IdCheck(pty);
    pty.Send("I");
    ASSERT_TRUE(pty.WatchUntil([&] { return IdCheck(pty) != before; }, kStepMs));
    pty.Send("F");
    usleep(5000);
    pty.Send("AB");
    usleep(5000);
    pty.Send("\x1b");
    usleep(200000);
    pty.Send("F");
    usleep(5000);
    pty.Send(std::string(name) + "\r");
    const std::string expected = std::string(name) + std::string(12 - strlen(name), ' ');
    ASSERT_TRUE(pty.WaitUntil([&] { return FileNameShown(pty) == expected; }, kStepMs))
        << pty.ScreenText();
  }
  QuitAtTheMainMenu(pty);
}

// Keys typed the moment the main menu first shows arrive in the first pass's socket
// waits, before the first idle state is written: those waits read them as they come, so
// an Esc and an F typed 150 ms later are Esc and F (the F editing the file name), never
// Alt+F read together after the waits.
TEST(KeysE2e, EscThenFTypedAsTheMenuAppearsAreTwoKeys) {
  TempDirectory directory;
  directory.WriteFile("TYPEFILE.VLK", journey::TypeRecord("27C64", 13, 0));
  directory.WriteFile("CONFIG.VLK", "888\r\n1\r\n\r\n0\r\n");
  PtyHarness pty;
  StartAtTheMainMenu(directory, pty);
  if (HasFatalFailure()) return;
  pty.Send("\x1b");
  usleep(150000);
  pty.Send("F");
  usleep(5000);
  pty.Send("XY\r");
  ASSERT_TRUE(pty.WaitUntil([&] { return FileNameShown(pty) == "XY          "; }, kStepMs))
      << pty.ScreenText();
  QuitAtTheMainMenu(pty);
}

// Each press lands at another point of the idle loop's 100 ms idle call, and at least
// 400 ms after the last one took effect, so none falls in the menu's own redraw.
TEST(KeysE2e, AMainMenuKeyShowsItsEffectAtOnce) {
  TempDirectory directory;
  PtyHarness pty;
  StartAtTheMainMenu(directory, pty);
  if (HasFatalFailure()) return;
  Idle(pty, 500);
  const int offsetsMs[] = {0, 20, 40, 60, 80, 10, 30, 50, 70, 90};
  std::string latencies;
  for (int offset : offsetsMs) {
    Idle(pty, 400 + offset);
    const std::string before = IdCheck(pty);
    const auto sent = SteadyClock::now();
    pty.Send("i");
    ASSERT_TRUE(pty.WatchUntil([&] { return IdCheck(pty) != before; }, kStepMs))
        << pty.ScreenText();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        SteadyClock::now() - sent).count();
    latencies += std::to_string(ms) + " ";
    EXPECT_LT(ms, kKeyEffectMs) << "press at offset " << offset;
  }
  RecordProperty("latencies_ms", latencies);
  std::printf("main-menu key latencies (ms): %s\n", latencies.c_str());
  QuitAtTheMainMenu(pty);
}

// H, I, P then Y, and Q typed blind change nothing and program nothing.
TEST(KeysE2e, KeysTypedOnATooSmallTerminalDoNothing) {
  TempDirectory directory;
  PtyHarness pty;
  StartAtTheMainMenu(directory, pty);
  if (HasFatalFailure()) return;
  const std::string port = pty.Text(21, 19, 3);
  const std::string idCheck = IdCheck(pty);
  const std::string message = pty.Row(22);

  pty.Resize(70, 20);
  ASSERT_TRUE(pty.WaitForText("enlarge", kStepMs)) << pty.ScreenText();
  pty.Send("hipyq");
  Idle(pty, 600);
  pty.Resize(80, 25);
  ASSERT_TRUE(pty.WaitForText("Options", kStepMs)) << pty.ScreenText();
  Idle(pty, 300);
  EXPECT_EQ(pty.Text(21, 19, 3), port) << pty.ScreenText();
  EXPECT_EQ(IdCheck(pty), idCheck);
  EXPECT_EQ(pty.Row(22), message);
  EXPECT_FALSE(pty.WaitForExit(100)) << "Q typed blind ended the program";

  // Keys act again once the screen can be seen.
  pty.Send("h");
  ASSERT_TRUE(pty.WatchUntil([&] { return pty.Text(21, 19, 3) != port; }, kStepMs))
      << pty.ScreenText();
  QuitAtTheMainMenu(pty);
}

// The terminal sends Alt+key as Esc and the key: one extended key, which the main menu
// takes whole and ignores. Alt+Q must not quit, Alt+H not change the port.
TEST(KeysE2e, AltKeysRunNoCommand) {
  TempDirectory directory;
  PtyHarness pty;
  StartAtTheMainMenu(directory, pty);
  if (HasFatalFailure()) return;
  const std::string port = pty.Text(21, 19, 3);
  const std::string idCheck = IdCheck(pty);
  pty.Send("\x1bq\x1bh\x1bi\x1b" "b\x1b" "1");
  Idle(pty, 500);
  EXPECT_FALSE(pty.WaitForExit(100)) << "Alt+Q ended the program";
  EXPECT_EQ(pty.Text(21, 19, 3), port) << pty.ScreenText();
  EXPECT_EQ(IdCheck(pty), idCheck);
  EXPECT_EQ(pty.Text(20, 22, 40), std::string(40, ' ')) << "a command ran";
  QuitAtTheMainMenu(pty);
}

TEST(KeysE2e, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TempDirectory directory;
  ASSERT_FALSE(directory.Path().empty());
  std::vector<std::string> environment = SimEnvironment(directory);
  for (std::string& entry : environment) {
    if (entry.rfind("TERM=", 0) == 0) entry = "TERM=dumb";
  }
  PtyHarness pty;
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, environment, directory.Path()));
  ASSERT_TRUE(pty.WaitForExit(kStepMs));
  EXPECT_EQ(pty.ExitCode(), 2);
  EXPECT_NE(pty.ScreenText().find("cannot place the cursor"), std::string::npos)
      << pty.ScreenText();
  EXPECT_EQ(directory.ReadFile("trace.txt"), "") << "the port was touched";
}

}  // namespace
