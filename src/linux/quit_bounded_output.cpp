// Writing the program's own output under a quit: whole writes until a quit, then pieces
// no larger than a pipe takes at once, each only when poll says it can go without
// blocking, until the grace ends; after it, one piece per text if it can go at once
// (an outcome line to a file still goes).
#include "linux/quit_bounded_output.h"

#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// Whether fd takes a write within ms milliseconds; a file that cannot be polled is
// taken as ready, as a regular file always is.
bool WritableWithin(int fd, int ms) {
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&entry, 1, ms);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

}  // namespace

int QuitBoundedOutput::GraceLeftMs() {
  const int64_t now = NowMs();
  if (graceEndMs_ < 0) graceEndMs_ = now + kQuitGraceMs;
  return static_cast<int>(std::max<int64_t>(graceEndMs_ - now, 0));
}

QuitBoundedOutput::Result QuitBoundedOutput::Write(int fd, std::string_view text) {
  bool lastPiece = false;  // past the grace: one piece, if fd takes it at once
  while (!text.empty()) {
    size_t piece = text.size();
    if (!goOn_()) {
      // A piece of at most PIPE_BUF bytes goes into a pipe whole once poll says so.
      const int left = GraceLeftMs();
      if (left == 0 && std::exchange(lastPiece, true)) return {0, true};
      if (!WritableWithin(fd, left)) return {0, true};
      piece = std::min<size_t>(piece, PIPE_BUF);
    }
    // One call at a time, not a whole-buffer loop: a signal that interrupts a write
    // which had moved some bytes makes it return short rather than fail with EINTR,
    // and the quit must be looked at then too.
    const ssize_t n = write(fd, text.data(), piece);
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return {errno, false};
    } else if (n == 0) {
      return {0, false};  // a write that takes nothing cannot be gone on with
    }
  }
  return {};
}
