// Filling the closed standard descriptors with /dev/null.
#include "linux/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Opens /dev/null onto fd, which is closed while those below it are open, so open()
// gives fd itself; a descriptor given elsewhere is moved onto fd.
bool OpenNullOnto(int fd, std::string& reason) {
  const int flags = (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY;
  int opened;
  do {
    opened = open("/dev/null", flags);
  } while (opened < 0 && errno == EINTR);
  if (opened == fd) return true;
  int error = errno;
  if (opened >= 0) {
    const bool moved = dup2(opened, fd) == fd;
    error = errno;
    close(opened);
    if (moved) return true;
  }
  reason = "descriptor " + std::to_string(fd) + " is closed and /dev/null cannot be opened: " +
           std::strerror(error);
  return false;
}

}  // namespace

bool OpenClosedStandardDescriptors(std::string& reason) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (!OpenNullOnto(fd, reason)) return false;
  }
  return true;
}

bool CloseStandardOutput(std::string& reason) {
  const bool failedBefore = std::ferror(stdout) != 0;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  // A descriptor closed from the start was given /dev/null; EBADF means nothing to close.
  const bool closed = std::fclose(stdout) == 0 || errno == EBADF;
  const int closeError = errno;
  if (flushed && closed && !failedBefore) return true;
  const int error = !flushed ? flushError : !closed ? closeError : 0;
  reason = error != 0 ? std::strerror(error) : "write error";
  return false;
}
