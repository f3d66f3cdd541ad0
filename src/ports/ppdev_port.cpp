// The ppdev backend. Each register access is one ioctl on the claimed port.
#include "ports/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint8_t kClaimedControl = 0x0C;  // clock lines idle, programmer off
constexpr uint8_t kFloatingStatus = 0x78;
constexpr uint8_t kWritableControl = 0x0F;

// N of a "parportN" directory name, or -1.
long PortNumber(const std::string& name) {
  const std::string prefix = "parport";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  long number = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 100000) return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// The first number of a base-addr file (the kernel writes it in decimal).
bool ReadBaseAddress(const std::filesystem::path& file, unsigned long& base) {
  std::ifstream in(file);
  std::string first;
  if (!(in >> first)) return false;
  char* end = nullptr;
  errno = 0;
  base = std::strtoul(first.c_str(), &end, 10);
  return errno == 0 && end != first.c_str() && *end == '\0';
}

}  // namespace

std::string FindParportDevice(const PpdevPaths& paths, uint16_t base) {
  std::error_code error;
  long found = -1;
  for (const auto& entry : std::filesystem::directory_iterator(paths.procRoot, error)) {
    long number = PortNumber(entry.path().filename().string());
    unsigned long portBase = 0;
    if (number < 0 || !ReadBaseAddress(entry.path() / "base-addr", portBase)) continue;
    if (portBase == base && (found < 0 || number < found)) found = number;
  }
  if (found < 0) return "";
  return paths.devRoot + "/parport" + std::to_string(found);
}

std::string PortFailureReason(int error, bool claiming) {
  // ppdev opens a port's file whoever holds the port, and refuses the exclusive claim
  // with ENXIO while another program (or the printer driver) has it registered.
  if (claiming && error == ENXIO) return "busy (another program holds it)";
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "no such port";
    case EACCES:
    case EPERM:
      return "permission denied (group lp)";
    case EBUSY:
      return "busy (printer driver lp holds it)";
    default:
      return std::string(claiming ? "cannot claim it: " : "cannot open it: ") +
             std::strerror(error);
  }
}

PpdevPort::PpdevPort(Clock& clock, PpdevPaths paths) : clock_(clock), paths_(std::move(paths)) {}

PpdevPort::~PpdevPort() { Release(); }

void PpdevPort::Release() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
  fd_ = -1;
}

void PpdevPort::Open(uint16_t base) {
  Release();
  tried_ = true;
  failed_ = false;
  base_ = base;
  reason_.clear();
  std::string device = FindParportDevice(paths_, base);
  if (device.empty()) {
    reason_ = "no such port";
    return;
  }
  int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    reason_ = PortFailureReason(errno, false);
    return;
  }
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    reason_ = PortFailureReason(errno, true);
    close(fd);
    return;
  }
  fd_ = fd;
  control_ = kClaimedControl;
  ppdev_frob_struct frob{kWritableControl, kClaimedControl};
  ioctl(fd_, PPFCONTROL, &frob);
}

bool PpdevPort::Reach(uint16_t base) {
  if (!tried_ || base != base_) Open(base);
  return fd_ >= 0;
}

PortResult PpdevPort::Kept(int returned) {
  if (returned == 0) return {};
  const int error = errno;
  if (error != EINTR) failed_ = true;
  return {error};
}

PortResult PpdevPort::WriteData(uint16_t base, uint8_t value) {
  if (!Reach(base)) return {};
  return Kept(ioctl(fd_, PPWDATA, &value));
}

PortRead PpdevPort::ReadStatus(uint16_t base) {
  if (!Reach(base)) return {kFloatingStatus, 0};
  unsigned char value = kFloatingStatus;
  const PortResult result = Kept(ioctl(fd_, PPRSTATUS, &value));
  return {result.Ok() ? value : kFloatingStatus, result.error};
}

PortRead PpdevPort::ReadControl(uint16_t base) {
  Reach(base);
  return {control_, 0};
}

PortResult PpdevPort::WriteControl(uint16_t base, uint8_t value) {
  bool reached = Reach(base);
  control_ = value & kWritableControl;
  if (!reached) return {};
  ppdev_frob_struct frob{kWritableControl, control_};
  return Kept(ioctl(fd_, PPFCONTROL, &frob));
}

void PpdevPort::WaitMs(int ms) { clock_.DelayMs(ms); }

bool PpdevPort::Available(uint16_t base, std::string& reason) {
  if (fd_ < 0 || failed_ || base != base_) Open(base);
  reason = reason_;
  return fd_ >= 0;
}

void PpdevPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  if (fd_ < 0 || base != base_) return;
  if (offset == 0) {
    ioctl(fd_, PPWDATA, &value);
  } else if (offset == 2) {
    control_ = value & kWritableControl;
    ppdev_frob_struct frob{kWritableControl, control_};
    ioctl(fd_, PPFCONTROL, &frob);
  }
}

uint8_t PpdevPort::EmergencyControl(uint16_t base) {
  (void)base;
  return control_;
}
