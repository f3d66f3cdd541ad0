// The pseudo-terminal harness: forkpty, a libvterm screen, and the plumbing between.
#include "e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/cp437.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Whole milliseconds, rounded down: 0.9 ms left already gives 0. The waiting loops take 0 as their
// timeout.
int MsLeft(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// libvterm marks a default color with a flag beside the color's kind, so the default is tested
// first; otherwise it would come out as a concrete index or as -2.
int PaletteIndex(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct RGB color; the programs under test do not send them
}

// In the job-control shell: puts the job in a process group of its own in the
// terminal's foreground, then runs it.
[[noreturn]] void BecomeForegroundJob(const std::function<void()>& child) {
  // The job must lead its own group before tcsetpgrp can name that group by the job's pid.
  setpgid(0, 0);
  // A background group that calls tcsetpgrp gets SIGTTOU, which would stop the job here. The
  // default is restored afterwards because an ignored signal stays ignored across execve.
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpid());
  signal(SIGTTOU, SIG_DFL);
  child();
  _exit(127);
}

// The job-control shell: runs the job and ends as it ended, by its exit code or its
// signal. A stopped job is simply waited for until it has been continued and ends.
[[noreturn]] void RunJob(const std::function<void()>& child) {
  const pid_t job = fork();
  if (job == 0) BecomeForegroundJob(child);
  if (job < 0) _exit(127);
  // Parent and job both set the group, so it exists whichever of them runs first. The result is
  // ignored because the job may already have done it.
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const int ending = WTERMSIG(status);
  // The shell dies of the job's own signal, so TermSignal reports the same one with or without a
  // job. If the signal does not end the shell, the exit code carries it: SIGTERM, 15, gives 143.
  signal(ending, SIG_DFL);
  kill(getpid(), ending);
  _exit(128 + ending);
}

// Answers the terminal's replies (cursor reports and the like) back to the program.
void WriteToProgram(const char* bytes, size_t count, void* user) {
  // The descriptor is read through the pointer at each call, because Launch registers the address
  // of master_ before forkpty fills it in.
  int fd = *static_cast<int*>(user);
  while (count > 0) {
    // A write may take only part of the bytes, so the loop goes on with the rest; on an error the
    // rest is dropped.
    ssize_t written = write(fd, bytes, count);
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

}  // namespace

// libvterm takes plain function pointers, so these are static and get the harness through user.
// The struct is a friend of PtyHarness in order to set its private state.
struct PtyCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<PtyHarness*>(user)->cursorVisible_ = value->boolean != 0;
    }
    if (prop == VTERM_PROP_ALTSCREEN) {
      static_cast<PtyHarness*>(user)->altScreen_ = value->boolean != 0;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtyHarness*>(user)->bells_;
    return 1;
  }
};

namespace {
// libvterm keeps the pointer to this table, so it must outlive every screen. Callbacks not set
// here stay null.
const VTermScreenCallbacks kScreenCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = PtyCallbacks::SetTermProp;
  callbacks.bell = PtyCallbacks::Bell;
  return callbacks;
}();
}  // namespace

PtyHarness::PtyHarness() = default;

PtyHarness::~PtyHarness() {
  // Once WaitForExit has reaped the child, its pid may belong to another process, so it must not
  // be killed again.
  if (child_ > 0 && !exited_) {
    kill(child_, SIGKILL);
    waitpid(child_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
  // Frees the screen as well, which belongs to the terminal.
  if (vterm_ != nullptr) vterm_free(vterm_);
}

std::vector<std::string> PtyHarness::DefaultEnvironment(const std::string& home) {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + home};
}

bool PtyHarness::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment,
                       const std::string& directory, int columns, int rows) {
  return Launch(
      [&] {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        // This runs after the fork, so a failed chdir or execve reaches the test as exit code 126
        // or 127.
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
      },
      columns, rows);
}

bool PtyHarness::StartFunction(const std::function<int()>& body,
                               const std::vector<std::string>& environment, int columns,
                               int rows) {
  return Launch(
      [&] {
        // putenv keeps the pointer instead of copying. The strings stay valid because the child
        // leaves through _exit and never returns from here.
        for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // test binary.
        _exit(body());
      },
      columns, rows);
}

// Makes the terminal and its screen, then forks the child onto it.
bool PtyHarness::Launch(const std::function<void()>& child, int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, WriteToProgram, &master_);

  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) return false;
  if (child_ == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Set in the child only, so the test process keeps its own limits; the job shell, the job and
    // the executed program inherit them.
    for (const auto& [resource, value] : limits_) {
      rlimit limit{value, value};
      setrlimit(resource, &limit);
    }
    if (asJob_) RunJob(child);
    child();
    _exit(127);
  }
  // Programs started later must not inherit this side, or their copy would keep the terminal open
  // after CloseTerminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  return true;
}

void PtyHarness::Send(std::string_view bytes) {
  WriteToProgram(bytes.data(), bytes.size(), &master_);
}

void PtyHarness::Feed(const char* bytes, size_t count) {
  vterm_input_write(vterm_, bytes, count);
}

// False covers silence, a closed terminal and a failed read, such as the one after the program's
// side has closed. One call takes at most 4096 bytes, so a full redraw may need several.
bool PtyHarness::Pump(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd request{master_, POLLIN, 0};
  if (poll(&request, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t count = read(master_, buffer, sizeof buffer);
  if (count <= 0) return false;
  Feed(buffer, static_cast<size_t>(count));
  return true;
}

// Each piece restarts the quiet time, so there is no upper bound while output keeps coming.
void PtyHarness::Settle(int quietMs) {
  while (Pump(quietMs)) {
  }
}

// The condition is not checked again after settling, so later output may already have undone it.
bool PtyHarness::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  if (!WatchUntil(condition, timeoutMs)) return false;
  Settle();
  return true;
}

bool PtyHarness::WatchUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  // Checked before any reading, so a condition that already holds succeeds even with a timeout of
  // 0.
  while (!condition()) {
    int left = MsLeft(deadline);
    if (left == 0) return false;
    // Short slices let a condition that does not depend on output, such as Stopped, be checked
    // again at least about every 20 ms.
    Pump(left < 20 ? left : 20);
  }
  return true;
}

// ScreenText ends each row with a newline, so a text wrapped over two rows is not found.
bool PtyHarness::WaitForText(std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeoutMs);
}

ScreenCell PtyHarness::CellAt(int column, int row) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, row first: column 17, row 21 becomes {20, 16}. A position off the
  // screen yields the default blank cell.
  VTermPos position{row - 1, column - 1};
  ScreenCell result;
  if (vterm_screen_get_cell(screen_, position, &cell) == 0) return result;
  if (cell.chars[0] != 0) result.character = cell.chars[0];
  result.foreground = PaletteIndex(cell.fg, true);
  result.background = PaletteIndex(cell.bg, false);
  result.bold = cell.attrs.bold != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

// Clipped at the right edge: 5 cells from column 79 of 80 give 2 characters.
std::string PtyHarness::Text(int column, int row, int length) const {
  std::string text;
  for (int c = column; c < column + length && c <= columns_; ++c) {
    AppendUtf8(text, CellAt(c, row).character);
  }
  return text;
}

std::string PtyHarness::Row(int row) const { return Text(1, row, columns_); }

std::string PtyHarness::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

void PtyHarness::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // The screen changes size before the program is told, so its redraw lands on the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyHarness::SetLimit(int resource, rlim_t value) { limits_.emplace_back(resource, value); }

// A negative result names a process group, as kill expects, and -1 means no target. As a job, the
// foreground group is the target; while that is still the shell's own group, the job has not taken
// over yet.
pid_t PtyHarness::Target() const {
  if (!asJob_) return child_;
  const pid_t group = master_ >= 0 ? tcgetpgrp(master_) : -1;
  return group > 0 && group != child_ ? -group : -1;
}

void PtyHarness::Signal(int signal) {
  const pid_t target = Target();
  // The -1 must not reach kill, which would take it as every process it may signal.
  if (child_ > 0 && !exited_ && target != -1) kill(target, signal);
}

bool PtyHarness::Stopped() const {
  const pid_t target = Target();
  if (target == -1 || exited_) return false;
  const pid_t pid = target < 0 ? -target : target;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the name in parentheses, which may itself hold spaces or parentheses,
  // so the last one counts: in "42 (velkor) T" it is at 10 and the state at 12.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

void PtyHarness::CloseTerminal() {
  if (master_ >= 0) close(master_);
  // Pump then returns false at once, and WaitForExit sleeps instead of reading.
  master_ = -1;
}

bool PtyHarness::WaitForExit(int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    pid_t done = waitpid(child_, &status_, WNOHANG);
    if (done == child_) {
      exited_ = true;
      break;
    }
    int left = MsLeft(deadline);
    if (left == 0) return false;
    if (master_ >= 0) {
      // Reading goes on while waiting, since a program blocked on a full terminal could never
      // exit.
      Pump(left < 10 ? left : 10);
    } else {
      usleep(1000);
    }
  }
  // What the program wrote last is still in the terminal.
  Settle();
  return true;
}

int PtyHarness::ExitCode() const {
  if (!exited_ || !WIFEXITED(status_)) return -1;
  return WEXITSTATUS(status_);
}

int PtyHarness::TermSignal() const {
  if (!exited_ || !WIFSIGNALED(status_)) return -1;
  return WTERMSIG(status_);
}
