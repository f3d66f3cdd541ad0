// Runs a program (or a function of the test binary) in a pseudo-terminal and keeps what
// it shows on a libvterm screen, so tests can type keys, wait for texts and read cells
// as a person at the terminal would see them. Positions are 1-based, column then row.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// One cell as the terminal shows it. Colors are palette indexes (0..255), -1 for the
// terminal's default color.
struct ScreenCell {
  char32_t character = U' ';
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
};

class PtyHarness {
 public:
  PtyHarness();
  ~PtyHarness();
  PtyHarness(const PtyHarness&) = delete;
  PtyHarness& operator=(const PtyHarness&) = delete;

  // A plain environment for a UTF-8 xterm: TERM, LANG, PATH, HOME.
  static std::vector<std::string> DefaultEnvironment(const std::string& home);

  // Before Start: the child runs with this resource limit (soft and hard). Core files
  // are always off.
  void SetLimit(int resource, rlim_t value);
  // Before Start: the program runs as the foreground job of a small job-control shell,
  // in a process group of its own, so the stop signals stop it as they would under a
  // shell. Signal then goes to the job.
  void RunAsJob() { asJob_ = true; }
  // True when the program (the job, or the child) is stopped.
  bool Stopped() const;

  // Starts program with args (argv[0] is the program) in directory, with exactly the
  // given environment, on a terminal of the given size. False when it cannot start.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment, const std::string& directory,
             int columns = 80, int rows = 25);
  // Runs body in a forked child on the terminal instead, with the given entries added
  // to the environment; its result is the exit code.
  bool StartFunction(const std::function<int()>& body,
                     const std::vector<std::string>& environment, int columns = 80,
                     int rows = 25);

  // Sends bytes as typed keys.
  void Send(std::string_view bytes);
  // Shows bytes on the screen as if another program had written them to the terminal.
  void Display(std::string_view bytes) { Feed(bytes.data(), bytes.size()); }
  // Reads the program's output for up to timeoutMs, until condition holds; then reads
  // on until the program has been quiet for a moment, so the screen is whole.
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
  // Reads output until condition holds and returns at once, without waiting for quiet:
  // for a screen that keeps changing (an operation's progress), where WaitUntil would
  // wait for the change to end.
  bool WatchUntil(const std::function<bool()>& condition, int timeoutMs);
  // Waits until the UTF-8 text appears anywhere on the screen.
  bool WaitForText(std::string_view text, int timeoutMs);
  // Reads one piece of output if some arrives within timeoutMs; false when none came.
  bool Pump(int timeoutMs);
  // Reads output until none has come for quietMs.
  void Settle(int quietMs = 30);

  ScreenCell CellAt(int column, int row) const;
  // The characters of length cells from column on row, as UTF-8.
  std::string Text(int column, int row, int length) const;
  std::string Row(int row) const;
  // The whole screen, one line per row, for failure messages.
  std::string ScreenText() const;
  bool CursorVisible() const { return cursorVisible_; }
  // True while the terminal shows its alternate screen.
  bool AltScreen() const { return altScreen_; }
  int Bells() const { return bells_; }

  // Changes the terminal's size; the program gets SIGWINCH.
  void Resize(int columns, int rows);
  void Signal(int signal);
  // Closes the terminal's controlling side, as closing a terminal window does.
  void CloseTerminal();
  // Waits for the program to end, reading its last output. False on timeout.
  bool WaitForExit(int timeoutMs);
  // The exit code, or -1 when the program ended by a signal or has not ended.
  int ExitCode() const;
  // The signal that ended the program, or -1 when it exited or has not ended.
  int TermSignal() const;

 private:
  bool Launch(const std::function<void()>& child, int columns, int rows);
  // The process group or process that Signal reaches.
  pid_t Target() const;
  void Feed(const char* bytes, size_t count);
  friend struct PtyCallbacks;

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int status_ = 0;
  int columns_ = 80;
  int rows_ = 25;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  bool asJob_ = false;
  std::vector<std::pair<int, rlim_t>> limits_;
};
