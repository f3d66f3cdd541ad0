// Starting and stopping the terminal, the signal handlers, and the ncursesw output.
// curses.h stays inside this file: its names would clash with the program's.
#include "platform/terminal_session.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// The one global of the program: set by the quit signals, read by the keyboard and the
// clock through QuitSignalFlag().
volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int signal) { quitSignal = signal; }
// Only interrupts a sleep or a wait; the next Present asks the terminal for its size.
void OnResize(int) {}

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH};

// ncursesw shows characters beyond ASCII only in a UTF-8 locale; take the user's, or
// C.UTF-8 when theirs is not UTF-8. Only character handling changes, not numbers.
void SelectUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Colour pair 0, used for clearing and notices and outside the 80 x 25 screen, keeps
// the terminal's own colours.
ColourDepth DetectColourDepth() {
  if (!has_colors() || start_color() != OK) return ColourDepth::Monochrome;
  use_default_colors();
  return COLORS >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
}

// For exit() from anywhere: the terminal goes back to normal mode at least.
void EndCursesAtExit() {
  if (!isendwin()) endwin();
}

// Clears the terminal directly, after ncurses has ended (defined at the end of the file).
void ClearTerminalAfterCurses();
// True when the terminal started can place the cursor anywhere (defined at the end).
bool TerminalAddressesCursor();

}  // namespace

const volatile std::sig_atomic_t& QuitSignalFlag() { return quitSignal; }

TerminalSize NcursesOutput::Size() {
  if (!active_) return {Console::kColumns, Console::kRows};
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  return {COLS, LINES};
}

void NcursesOutput::Clear() {
  if (!active_) return;
  werase(stdscr);
  clearok(curscr, TRUE);
}

void NcursesOutput::PutCell(int column, int row, char32_t character,
                            const TerminalStyle& style) {
  if (!active_) return;
  const wchar_t text[2] = {static_cast<wchar_t>(character), L'\0'};
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.reverse) attributes |= A_REVERSE;
  const short pair = style.foreground < 0 ? 0 : PairFor(style.foreground, style.background);
  cchar_t cell{};
  setcchar(&cell, text, attributes, pair, nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on) but is drawn.
  mvwadd_wch(stdscr, row, column, &cell);
}

void NcursesOutput::PutText(int column, int row, std::string_view text) {
  if (!active_) return;
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  mvwaddnstr(stdscr, row, column, text.data(), static_cast<int>(text.size()));
}

void NcursesOutput::PlaceCursor(int column, int row, bool visible) {
  if (!active_) return;
  cursorVisible_ = visible;
  leaveok(stdscr, visible ? FALSE : TRUE);
  wmove(stdscr, row, column);
}

void NcursesOutput::Bell() {
  if (active_) beep();
}

// Hides the cursor before drawing and shows it after, so it never flickers elsewhere.
void NcursesOutput::Flush() {
  if (!active_) return;
  if (!cursorVisible_) curs_set(0);
  wrefresh(stdscr);
  if (cursorVisible_) curs_set(1);
}

short NcursesOutput::PairFor(int foreground, int background) {
  short& pair = pairs_[foreground & 0x0F][background & 0x07];
  if (pair == 0 && nextPair_ < COLOR_PAIRS &&
      init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background)) == OK) {
    pair = nextPair_++;
  }
  return pair;
}

LinuxTerminal::LinuxTerminal(Console& console)
    : console_(console),
      output_(STDOUT_FILENO),
      input_(STDIN_FILENO, quitSignal),
      renderer(console_, output_),
      clock(renderer),
      keyboard(input_, renderer, clock, quitSignal),
      tone(renderer) {}

LinuxTerminal::~LinuxTerminal() { Stop(); }

bool LinuxTerminal::Start(std::string& reason) {
  if (screen_ != nullptr) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    reason = "standard input and output must be a terminal";
    return false;
  }
  SelectUtf8Locale();
  // Before ncurses starts, which then leaves these signals to us.
  InstallSignalHandlers();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RestoreSignalHandlers();
    const char* type = std::getenv("TERM");
    reason = std::string("cannot drive the terminal type \"") + (type ? type : "") + "\"";
    return false;
  }
  // A terminal that cannot place the cursor (TERM=dumb) could show no screen at all.
  if (!TerminalAddressesCursor()) {
    endwin();
    delscreen(screen);
    RestoreSignalHandlers();
    const char* type = std::getenv("TERM");
    reason = std::string("the terminal type \"") + (type ? type : "") +
             "\" cannot place the cursor; a full-screen terminal is needed";
    return false;
  }
  screen_ = screen;
  // Raw: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys, not signals or flow control.
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  output_.Activate(DetectColourDepth());
  std::atexit(EndCursesAtExit);
  return true;
}

void LinuxTerminal::Stop() {
  if (screen_ == nullptr) return;
  renderer.Present();
  curs_set(1);
  endwin();
  output_.Deactivate();
  // Whatever the terminal showed before the program (its other screen, on xterm) is
  // cleared too, as the program's last drawing asks.
  ClearTerminalAfterCurses();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  RestoreSignalHandlers();
}

// Quit signals only set the flag, and no handler restarts an interrupted call, so a
// sleep or a wait returns and the program sees the flag.
void LinuxTerminal::InstallSignalHandlers() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = kHandledSignals[i] == SIGWINCH ? OnResize : OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(kHandledSignals[i], &action, &savedActions_[i]);
  }
}

void LinuxTerminal::RestoreSignalHandlers() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &savedActions_[i], nullptr);
  }
}

// Last in the file: term.h turns every capability name (tone, bell, lines ...) into a
// macro.
#include <term.h>

namespace {

int WriteTerminalByte(int byte) {
  const char c = static_cast<char>(byte);
  return write(STDOUT_FILENO, &c, 1) == 1 ? byte : EOF;
}

bool TerminalAddressesCursor() {
  const char* move = tigetstr("cup");
  return move != nullptr && move != reinterpret_cast<const char*>(-1);
}

void ClearTerminalAfterCurses() {
  const char* clear = tigetstr("clear");
  if (clear != nullptr && clear != reinterpret_cast<const char*>(-1)) {
    tputs(clear, 1, WriteTerminalByte);
  }
}

}  // namespace
