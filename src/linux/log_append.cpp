// The locked append and the local time text, on POSIX calls.
#include "linux/log_append.h"

#include "linux/whole_transfer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The descriptor of an open file, closed (and so unlocked) on every way out.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// Writes all of text; false, errno set, when a write fails.
bool WriteText(int fd, const std::string& text) {
  const TransferResult written = WriteWhole(fd, text.data(), text.size());
  if (written.bytes == text.size()) return true;
  errno = written.error != 0 ? written.error : ENOSPC;
  return false;
}

}  // namespace

bool AppendLogLine(const std::string& path, const std::string& header, const std::string& line,
                   std::string& reason) {
  OpenFile file{open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
  struct stat status {};
  const char* step = nullptr;
  if (file.fd < 0) {
    step = "cannot open";
  } else if (flock(file.fd, LOCK_EX) != 0) {
    step = "cannot lock";
  } else if (fstat(file.fd, &status) != 0) {
    step = "cannot examine";
  } else if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return false;
  } else if (!WriteText(file.fd, status.st_size == 0 ? header + line : line)) {
    step = "cannot write";
  }
  if (step == nullptr) return true;
  reason = std::string(step) + ": " + std::strerror(errno);
  return false;
}

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // %z gives +hhmm; ISO 8601's extended form wants +hh:mm.
  std::string result = text;
  if (result.size() >= 5) result.insert(result.size() - 2, ":");
  return result;
}
