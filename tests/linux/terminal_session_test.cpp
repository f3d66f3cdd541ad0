// The Linux terminal platform on a real pseudo-terminal: a small program of the test
// binary's own (forked onto the terminal) draws with the console and echoes key codes,
// and the tests look at what a person would see.
#include "linux/terminal_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "linux/process_signals.h"
#include "platform/temp_directory.h"

#include "e2e/pty_harness.h"
#include "platform/keyboard.h"

namespace {

constexpr int kTimeoutMs = 5000;
const std::vector<std::string> kXterm = {"TERM=xterm-256color", "LANG=C.UTF-8"};

// Exit codes of the echo program.
constexpr int kQuitByKey = 0, kQuitRequested = 3, kNoTerminal = 2;

// Draws a frame and "Ready", then shows each key code read as "Key nn #count" (two hex
// digits; count counts the PC's codes, two for an extended key) on row 5 until q; b
// rings the bell. Restores the console as the program's
// shut-down does.
int EchoKeys() {
  Console console;
  LinuxTerminal terminal(console);
  std::string reason;
  if (!terminal.Start(reason)) return kNoTerminal;
  console.SetCursorShape(0x20, 0);
  console.SetForeground(15);
  console.SetBackground(1);
  console.ClearScreen();
  console.MoveCursor(2, 3);
  console.SetForeground(14);
  console.Write("\xC9\xCD\xCD\xBB");
  console.SetForeground(15);
  console.MoveCursor(1, 1);
  console.Write("Ready");
  for (int count = 0;; ++count) {
    const Key key = terminal.keyboard.ReadKey();
    if (terminal.keyboard.QuitRequested() || key.Is('q')) break;
    if (key.Is('b')) terminal.tone.StartTone(800);
    if (key.extended) ++count;  // its first code, 0
    char text[32];
    std::snprintf(text, sizeof text, "Key %02x #%d", key.code, count);
    console.MoveCursor(1, 5);
    console.Write(text);
  }
  const bool quit = terminal.keyboard.QuitRequested();
  console.SetCursorShape(11, 12);
  console.SetForeground(7);
  console.SetBackground(0);
  console.ClearScreen();
  terminal.Stop();
  return quit ? kQuitRequested : kQuitByKey;
}

bool ScreenIsBlank(const PtyHarness& pty) {
  for (int row = 1; row <= 25; ++row) {
    if (pty.Row(row) != std::string(80, ' ')) return false;
  }
  return true;
}

class TerminalSessionTest : public testing::Test {
 protected:
  void StartEcho(int columns = 80, int rows = 25) {
    ASSERT_TRUE(pty.StartFunction(EchoKeys, kXterm, columns, rows));
    if (columns >= 80 && rows >= 25) {
      ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
    }
  }
  // Sends bytes and waits for the echo of the n-th key read.
  void Type(std::string_view bytes, const std::string& echo) {
    pty.Send(bytes);
    ASSERT_TRUE(pty.WaitForText(echo, kTimeoutMs)) << echo << "\n" << pty.ScreenText();
  }
  PtyHarness pty;
};

TEST_F(TerminalSessionTest, DrawsCodePage437InPcColorsWithTheCursorHidden) {
  StartEcho();
  EXPECT_EQ(pty.Text(2, 3, 4), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97");  // ╔══╗
  const ScreenCell frame = pty.CellAt(2, 3);
  EXPECT_EQ(frame.foreground, 11);  // yellow
  EXPECT_EQ(frame.background, 4);   // blue
  EXPECT_EQ(pty.CellAt(1, 1).foreground, 15);
  EXPECT_EQ(pty.CellAt(80, 25).background, 4);
  EXPECT_FALSE(pty.CursorVisible());
}

TEST_F(TerminalSessionTest, EightColorTerminalShowsIntensityAsBold) {
  ASSERT_TRUE(pty.StartFunction(EchoKeys, {"TERM=xterm", "LANG=C.UTF-8"}));
  ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
  const ScreenCell frame = pty.CellAt(2, 3);
  EXPECT_EQ(frame.foreground, 3);
  EXPECT_TRUE(frame.bold);
  EXPECT_EQ(frame.background, 4);
}

TEST_F(TerminalSessionTest, MonochromeTerminalShowsCharactersWithoutColor) {
  ASSERT_TRUE(pty.StartFunction(EchoKeys, {"TERM=vt220", "LANG=C.UTF-8"}));
  ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
  EXPECT_EQ(pty.Text(2, 3, 1), "\xE2\x95\x94");
  EXPECT_EQ(pty.CellAt(2, 3).foreground, -1);
  EXPECT_EQ(pty.CellAt(2, 3).background, -1);
}

TEST_F(TerminalSessionTest, KeysArriveAsPcCodes) {
  StartEcho();
  Type("\x1b[A", "Key 48 #1");
  EXPECT_EQ(pty.Text(1, 5, 9), "Key 48 #1");
  Type("\xc3\xa9", "Key 82 #2");
  Type("\x7f", "Key 08 #3");
  // Ctrl-C and Ctrl-Z are keys like any other.
  Type("\x03", "Key 03 #4");
  Type("\x1a", "Key 1a #5");
  Type("\r", "Key 0d #6");
  Type("\x1b", "Key 1b #7");
}

TEST_F(TerminalSessionTest, BellRings) {
  StartEcho();
  Type("b", "Key 62 #0");
  EXPECT_EQ(pty.Bells(), 1);
}

TEST_F(TerminalSessionTest, QuitKeyRestoresTheTerminal) {
  StartEcho();
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kTimeoutMs));
  EXPECT_EQ(pty.ExitCode(), kQuitByKey);
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_TRUE(ScreenIsBlank(pty)) << pty.ScreenText();
}

TEST_F(TerminalSessionTest, TermAndHangUpSignalsWindDown) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    PtyHarness own;
    ASSERT_TRUE(own.StartFunction(EchoKeys, kXterm));
    ASSERT_TRUE(own.WaitForText("Ready", kTimeoutMs));
    own.Signal(signal);
    ASSERT_TRUE(own.WaitForExit(kTimeoutMs)) << signal;
    EXPECT_EQ(own.ExitCode(), kQuitRequested) << signal;
    EXPECT_TRUE(own.CursorVisible()) << signal;
    EXPECT_TRUE(ScreenIsBlank(own)) << signal << "\n" << own.ScreenText();
  }
}

TEST_F(TerminalSessionTest, ClosedTerminalWindsDown) {
  StartEcho();
  pty.CloseTerminal();
  ASSERT_TRUE(pty.WaitForExit(kTimeoutMs));
  EXPECT_EQ(pty.ExitCode(), kQuitRequested);
}

// After a stop that was not its own (SIGSTOP), whatever was drawn over the screen in the
// meantime is replaced by the program's screen.
TEST_F(TerminalSessionTest, ContinuedAfterSigstopItDrawsTheScreenAgain) {
  StartEcho();
  pty.Signal(SIGSTOP);
  pty.Display("\x1b[H\x1b[2J[1]+  Stopped");
  ASSERT_EQ(pty.ScreenText().find("Ready"), std::string::npos);
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
  EXPECT_EQ(pty.ScreenText().find("Stopped"), std::string::npos) << pty.ScreenText();
  Type("x", "Key 78 #0");
}

TEST_F(TerminalSessionTest, SmallTerminalShowsANoticeUntilEnlarged) {
  StartEcho(60, 20);
  ASSERT_TRUE(pty.WaitForText("Please enlarge it.", kTimeoutMs)) << pty.ScreenText();
  EXPECT_EQ(pty.ScreenText().find("Ready"), std::string::npos);
  pty.Resize(100, 30);
  ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
  EXPECT_EQ(pty.ScreenText().find("enlarge"), std::string::npos);
  EXPECT_EQ(pty.Text(2, 3, 1), "\xE2\x95\x94");
  // Beyond the 80 x 25 screen the terminal stays in its own colors.
  EXPECT_EQ(pty.CellAt(81, 1).background, -1);
  EXPECT_EQ(pty.CellAt(80, 1).background, 4);
}

// The emergency action of the crash tests: one line to a file named by the test.
int emergencyMarker = -1;
void MarkEmergency() {
  const char line[] = "idle\n";
  if (write(emergencyMarker, line, sizeof line - 1) < 0) _exit(99);
}

// Takes the terminal, draws, and then crashes as told: an uncaught exception, or a stack
// overflow that only a handler on an alternate stack survives.
enum class Crash { Exception, StackOverflow };

// Deeper than any stack: the base case never comes.
int Recurse(int depth) {
  if (depth < 0) return 0;
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
}

void Throw() { throw std::runtime_error("unexpected"); }
// An exception that leaves a noexcept function goes to std::terminate, past any handler
// of the test framework's around the forked child.
void (*volatile thrower)() = Throw;
void CallWithoutExceptions() noexcept { thrower(); }

int CrashAfterDrawing(Crash crash, const std::string& marker) {
  Console console;
  LinuxTerminal terminal(console);
  std::string reason;
  if (!terminal.Start(reason)) return kNoTerminal;
  emergencyMarker = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  SetEmergencyAction(MarkEmergency);
  console.SetCursorShape(0x20, 0);
  console.Write("Ready");
  terminal.renderer.Present();
  terminal.keyboard.ReadKey();
  if (crash == Crash::Exception) CallWithoutExceptions();
  return Recurse(0);
}

TEST(TerminalSessionCrash, RunsTheEmergencyActionAndResetsTheTerminalBeforeEnding) {
  struct Case {
    Crash crash;
    int signal;
  };
  const Case cases[] = {{Crash::Exception, SIGABRT}, {Crash::StackOverflow, SIGSEGV}};
  for (const Case& c : cases) {
    TempDirectory dir;
    const std::string marker = dir.Path() + "/marker";
    PtyHarness pty;
    ASSERT_TRUE(pty.StartFunction([&] { return CrashAfterDrawing(c.crash, marker); }, kXterm));
    ASSERT_TRUE(pty.WaitForText("Ready", kTimeoutMs)) << pty.ScreenText();
    EXPECT_TRUE(pty.AltScreen());
    EXPECT_FALSE(pty.CursorVisible());
    pty.Send("x");
    ASSERT_TRUE(pty.WaitForExit(kTimeoutMs)) << c.signal;
    EXPECT_EQ(pty.TermSignal(), c.signal);
    EXPECT_FALSE(pty.AltScreen()) << c.signal;
    EXPECT_TRUE(pty.CursorVisible()) << c.signal;
    EXPECT_EQ(dir.ReadFile("marker"), "idle\n") << c.signal;
  }
}

}  // namespace
