// The Linux terminal platform in one piece, for main() to wire up: the renderer on
// ncursesw, the keyboard, the clock, the tick source, the tone and the memory figure,
// plus starting and stopping the terminal and the signals that end the program.
//
// Use:
//   Console console;
//   LinuxTerminal terminal(console);
//   std::string reason;
//   if (!terminal.Start(reason)) { /* print reason to stderr, exit non-zero */ }
//   LinuxSignals signals(QuitSignalFlag());
//   Context ctx{state, console, terminal.keyboard, terminal.clock, terminal.ticks,
//               terminal.tone, terminal.memory, files, port, signals, questions};
//   ... run the program ...
//   terminal.Stop();   // the destructor stops too; after an exit() from elsewhere an
//                      // atexit handler still puts the terminal back in normal mode
//
// Start before anything is drawn or read (the memory warning at start-up too): the
// screen reaches the terminal only through the renderer.
// The quit signals (process_signals.h) only set a flag (QuitSignalFlag); from then on,
// and after the terminal has closed, keyboard.QuitRequested() is true, KeyPressed is
// true and ReadKey returns Esc, so the program's loops wind down to a normal end, after
// which main() ends the process by that signal (EndingSignal). Ctrl-C and Ctrl-Z are
// plain keys (the terminal is in raw mode). A stop signal (SIGTSTP, SIGTTIN, SIGTTOU)
// is acted on at the next key test outside a device operation: the before-stop action
// (programmer idle), the terminal handed back, the process stopped; on SIGCONT the
// terminal is taken again and the screen redrawn whole, as it is after a SIGSTOP that
// was not the program's own. A crash ends through the
// emergency handler, which resets the terminal from the bytes prepared at Start.
#pragma once

#include <signal.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "linux/linux_clock.h"
#include "linux/linux_memory.h"
#include "linux/fd_key_input.h"
#include "linux/terminal_tone.h"
#include "platform/terminal_renderer.h"

// The terminal through ncursesw. Only this and LinuxTerminal touch ncurses.
class NcursesOutput : public TerminalOutput {
 public:
  explicit NcursesOutput(int fd) : fd_(fd) {}
  // Output goes to ncurses only between these two; before and after it is dropped.
  void Activate(ColorDepth depth) {
    depth_ = depth;
    active_ = true;
  }
  void Deactivate() { active_ = false; }

  TerminalSize Size() override;
  ColorDepth Depth() const override { return depth_; }
  void Clear() override;
  void PutCell(int column, int row, char32_t character, const TerminalStyle& style) override;
  void PutText(int column, int row, std::string_view text) override;
  void PlaceCursor(int column, int row, bool visible) override;
  void Bell() override;
  void Flush() override;

 private:
  // The color pair of a foreground and background, made when first asked for.
  short PairFor(int foreground, int background);

  int fd_;
  bool active_ = false;
  bool cursorVisible_ = true;
  ColorDepth depth_ = ColorDepth::Monochrome;
  short pairs_[16][8] = {};
  short nextPair_ = 1;
};

// The flag the quit signals set: the first quit signal that arrived, or 0.
const volatile std::sig_atomic_t& QuitSignalFlag();

class LinuxTerminal {
  // Declared first because the services below are built on them.
  Console& console_;
  NcursesOutput output_;
  FdKeyInput input_;

 public:
  explicit LinuxTerminal(Console& console);
  ~LinuxTerminal();
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  // Takes over the terminal on standard input and output: UTF-8 locale, signal
  // handlers, ncursesw in raw mode without echo, colors. False, with a reason for
  // the operator, when there is no usable terminal.
  bool Start(std::string& reason);
  // Shows the console's last state, then hands the terminal back as it was: normal
  // mode, cursor visible, the screen cleared, the signals as before. Safe to repeat.
  void Stop();

  // What to do before the process stops for a stop signal (leave the programmer idle).
  void SetBeforeStop(std::function<void()> action) { beforeStop_ = std::move(action); }
  // Stops the process when a stop signal has arrived and no device operation holds it;
  // returns once it has been continued and the terminal is the program's again.
  void StopIfAsked();
  // The signal the process is to end by once wound down: the quit signal that came, or
  // SIGHUP when the terminal closed; 0 when the program was quit normally.
  int EndingSignal() const;

  // The services, to put into the Context.
  TerminalRenderer renderer;
  LinuxClock clock;
  TerminalKeyboard keyboard;
  LinuxTickSource ticks;
  TerminalTone tone;
  LinuxMemory memory;

 private:
  void InstallSignalHandlers();
  void RestoreSignalHandlers();
  // Draws the whole screen again, on a terminal that may show something else.
  void Repaint();

  std::vector<std::pair<int, struct sigaction>> savedActions_;
  std::function<void()> beforeStop_;
  void* screen_ = nullptr;  // ncurses' SCREEN, kept opaque so no header sees curses.h
};
