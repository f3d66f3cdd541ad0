// Starting and stopping the terminal, the signal handlers, and the ncursesw output.
// curses.h stays inside this file: its names would clash with the program's.
#include "linux/terminal_session.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "linux/process_signals.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// Set by the quit signals (the first one stays), read by the keyboard and the clock
// through QuitSignalFlag().
volatile std::sig_atomic_t quitSignal = 0;
// The stop signal waiting to be acted on, 0 for none.
volatile std::sig_atomic_t stopSignal = 0;

void OnQuitSignal(int signal) {
  if (quitSignal == 0) quitSignal = signal;
}
void OnStopSignal(int signal) { stopSignal = signal; }
// A continue after a stop the program did not make itself (SIGSTOP): the terminal may
// show something else by now, so the screen is drawn again at the next key test.
void OnContinue(int) {
  if (stopSignal == 0) stopSignal = SIGCONT;
}
// Only interrupts a sleep or a wait; the next Present asks the terminal for its size.
void OnResize(int) {}

// Every signal the session catches, with its handler.
std::vector<std::pair<int, void (*)(int)>> HandledSignals() {
  std::vector<std::pair<int, void (*)(int)>> handled;
  sigset_t quit;
  sigemptyset(&quit);
  AddQuitSignals(quit);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&quit, signal) == 1) handled.emplace_back(signal, OnQuitSignal);
  }
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) handled.emplace_back(signal, OnStopSignal);
  handled.emplace_back(SIGCONT, OnContinue);
  handled.emplace_back(SIGWINCH, OnResize);
  return handled;
}

// ncursesw shows characters beyond ASCII only in a UTF-8 locale; take the user's, or
// C.UTF-8 when theirs is not UTF-8. Only character handling changes, not numbers.
void SelectUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Color pair 0, used for clearing and notices and outside the 80 x 25 screen, keeps
// the terminal's own colors.
ColorDepth DetectColorDepth() {
  if (!has_colors() || start_color() != OK) return ColorDepth::Monochrome;
  use_default_colors();
  return COLORS >= 16 ? ColorDepth::Sixteen : ColorDepth::Eight;
}

// For exit() from anywhere: the terminal goes back to normal mode at least.
void EndCursesAtExit() {
  if (!isendwin()) endwin();
}

// Clears the terminal directly, after ncurses has ended (defined at the end of the file).
void ClearTerminalAfterCurses();
// Hands the emergency handler the terminal's own reset bytes (defined at the end).
void PrepareEmergencyReset();
// Shows the cursor directly, after ncurses has ended: leaving the alternate screen may
// bring back the cursor state saved on entering it (defined at the end).
void ShowCursorAfterCurses();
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
      input_(STDIN_FILENO, quitSignal, &stopSignal),
      renderer(console_, output_),
      keyboard(input_, renderer, clock, quitSignal),
      tone(renderer) {
  keyboard.SetStopHandling(stopSignal, [this] { StopIfAsked(); });
}

LinuxTerminal::~LinuxTerminal() { Stop(); }

bool LinuxTerminal::Start(std::string& reason) {
  if (screen_ != nullptr) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    reason = "standard input and output must be a terminal";
    return false;
  }
  SelectUtf8Locale();
  SaveTerminalForEmergency(STDIN_FILENO, STDOUT_FILENO);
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
  output_.Activate(DetectColorDepth());
  std::atexit(EndCursesAtExit);
  PrepareEmergencyReset();
  SetTerminalTaken(true);
  // From here the program's millisecond waits read the terminal.
  clock.WatchDelays(&keyboard);
  return true;
}

void LinuxTerminal::Stop() {
  if (screen_ == nullptr) return;
  clock.WatchDelays(nullptr);
  renderer.Present();
  curs_set(1);
  endwin();
  ShowCursorAfterCurses();
  SetTerminalTaken(false);
  output_.Deactivate();
  // Whatever the terminal showed before the program (its other screen, on xterm) is
  // cleared too, as the program's last drawing asks.
  ClearTerminalAfterCurses();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  RestoreSignalHandlers();
}

int LinuxTerminal::EndingSignal() const {
  if (quitSignal != 0) return quitSignal;
  return keyboard.TerminalClosed() ? SIGHUP : 0;
}

// The stop itself: programmer idle, the terminal handed back, the process stopped by the
// signal's default action. A stop that arrives inside a device operation goes back to
// waiting (raised again while held) until the operation releases it.
void LinuxTerminal::StopIfAsked() {
  const int signal = stopSignal;
  if (signal == 0 || screen_ == nullptr) return;
  stopSignal = 0;
  if (signal == SIGCONT) {
    reset_prog_mode();
    Repaint();
    return;
  }
  if (StopsHeld()) {
    raise(signal);
    return;
  }
  if (beforeStop_) beforeStop_();
  renderer.Present();
  curs_set(1);
  endwin();
  ShowCursorAfterCurses();
  SetTerminalTaken(false);
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  struct sigaction own {};
  sigaction(signal, &stopping, &own);
  raise(signal);  // returns on SIGCONT
  sigaction(signal, &own, nullptr);
  if (stopSignal == SIGCONT) stopSignal = 0;
  SetTerminalTaken(true);
  // The next refresh puts ncurses back in raw mode.
  Repaint();
}

void LinuxTerminal::Repaint() {
  output_.Clear();
  renderer.RepaintAll();
  renderer.Present();
}

// Quit signals only set the flag, and no handler restarts an interrupted call, so a
// sleep or a wait returns and the program sees the flag.
void LinuxTerminal::InstallSignalHandlers() {
  savedActions_.clear();
  for (const auto& [signal, handler] : HandledSignals()) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction saved {};
    sigaction(signal, &action, &saved);
    savedActions_.emplace_back(signal, saved);
  }
  InstallCrashHandlers();
}

void LinuxTerminal::RestoreSignalHandlers() {
  RestoreCrashHandlers();
  for (const auto& [signal, saved] : savedActions_) sigaction(signal, &saved, nullptr);
  savedActions_.clear();
}

// Last in the file: term.h turns every capability name (tone, bell, lines ...) into a
// macro.
#include <term.h>

namespace {

int WriteTerminalByte(int byte) {
  const char c = static_cast<char>(byte);
  return write(STDOUT_FILENO, &c, 1) == 1 ? byte : EOF;
}

bool Capability(const char* string) {
  return string != nullptr && string != reinterpret_cast<const char*>(-1);
}

bool TerminalAddressesCursor() { return Capability(tigetstr("cup")); }

void ClearTerminalAfterCurses() {
  const char* clear = tigetstr("clear");
  if (Capability(clear)) tputs(clear, 1, WriteTerminalByte);
}

void ShowCursorAfterCurses() {
  const char* show = tigetstr("cnorm");
  if (Capability(show)) tputs(show, 1, WriteTerminalByte);
}

// Leave the alternate screen, show the cursor, default colors: the terminal's own
// sequences where it has them, the common ones where it does not.
void PrepareEmergencyReset() {
  std::string bytes;
  const char* leave = tigetstr("rmcup");
  bytes += Capability(leave) ? leave : "\x1b[?1049l";
  const char* show = tigetstr("cnorm");
  bytes += Capability(show) ? show : "\x1b[?25h";
  const char* plain = tigetstr("sgr0");
  bytes += Capability(plain) ? plain : "\x1b[0m";
  const char* colors = tigetstr("op");
  if (Capability(colors)) bytes += colors;
  bytes += "\r\n";
  SetEmergencyTerminalReset(bytes.data(), bytes.size());
}

}  // namespace
