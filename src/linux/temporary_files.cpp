// Naming the temporaries and sweeping up those of dead processes. Only regular files
// of the exact name pattern are touched, and only the effective user's.
#include "linux/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

namespace {

constexpr const char kPrefix[] = ".velkor-";
constexpr const char kSuffix[] = ".tmp";

// This host's name as it goes into a file name.
std::string HostName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string name(host);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// A run of decimal digits as a number; nothing when it is empty, not all digits or too
// large for a process id.
std::optional<long> Digits(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The process id in a temporary's name when the name is one of this host's.
std::optional<pid_t> ProcessOf(const std::string& name, const std::string& host) {
  const std::string prefix(kPrefix), suffix(kSuffix);
  if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t lastDash = middle.rfind('-');
  if (lastDash == std::string::npos || !Digits(middle.substr(lastDash + 1))) return std::nullopt;
  size_t pidDash = lastDash == 0 ? std::string::npos : middle.rfind('-', lastDash - 1);
  if (pidDash == std::string::npos || middle.substr(0, pidDash) != host) return std::nullopt;
  std::optional<long> pid = Digits(middle.substr(pidDash + 1, lastDash - pidDash - 1));
  if (!pid || *pid <= 0) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string TemporaryName(int n) {
  return kPrefix + HostName() + "-" + std::to_string(getpid()) + "-" + std::to_string(n) +
         kSuffix;
}

void SweepStaleTemporaries(const std::string& directory, bool ownAreLeftOver) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  const std::string host = HostName();
  const pid_t self = getpid();
  while (const dirent* item = readdir(dir)) {
    std::optional<pid_t> pid = ProcessOf(item->d_name, host);
    if (!pid) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    bool leftOver = *pid == self ? ownAreLeftOver : ProcessGone(*pid);
    if (leftOver) unlinkat(dirfd(dir), item->d_name, 0);
  }
  closedir(dir);
}
