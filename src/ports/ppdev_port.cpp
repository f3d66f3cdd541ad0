// The ppdev backend. Each register access is one ioctl on the claimed port.
#include "ports/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/programmer_wiring.h"

namespace {

// Drives a parallel port through ppdev ioctls on one descriptor that is opened on demand. Data,
// status and control accesses first go through Reach, which calls Open when needed, and the
// results of their ioctls go through Kept, which records a failure. A recorded failure leaves the
// descriptor in place until Available calls Open again. Control reads are answered from control_,
// so that copy must follow what is written. Emergency writes use the descriptor already held and
// never open one.
constexpr uint8_t kClaimedControl = 0x0C;  // the control value a claim writes
constexpr uint8_t kWritableControl = 0x0F;

}  // namespace

std::string FindParportDevice(const PpdevPaths& paths, uint16_t base) {
  const PortDiagnosis found = DiagnosePort(ReadParportFacts(paths), PortChoice{base, ""});
  // Other faults still return the device, so a port that is listed but unusable can be found.
  return found.fault == PortFault::NoParallelPort || found.fault == PortFault::NoPortAtBase
             ? std::string()
             : found.device;
}

PpdevPort::PpdevPort(Clock& clock, PpdevPaths paths) : clock_(clock), paths_(std::move(paths)) {}

PpdevPort::~PpdevPort() { Release(); }

void PpdevPort::Release() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
  fd_ = -1;
}

void PpdevPort::UseDevice(const std::string& device) {
  Release();
  device_ = device;
  tried_ = false;
}

void PpdevPort::Open(uint16_t base) {
  Release();
  tried_ = true;
  failed_ = false;
  base_ = base;
  const std::vector<ParportFacts> ports = ReadParportFacts(paths_);
  diagnosis_ = DiagnosePort(ports, PortChoice{base, device_});
  if (diagnosis_.fault != PortFault::None) return;
  const ParportFacts* port = nullptr;
  for (const ParportFacts& listed : ports) {
    if (listed.device == diagnosis_.device) port = &listed;
  }
  if (port == nullptr) return;
  int fd = open(diagnosis_.device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    diagnosis_ = DiagnoseFailure(*port, errno, false);
    return;
  }
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    // Saved at once, because the calls below may overwrite errno.
    const int error = errno;
    // The drivers registered now name the holder of a refused claim.
    diagnosis_ = DiagnoseFailure(*port, error, true);
    close(fd);
    return;
  }
  fd_ = fd;
  control_ = kClaimedControl;
  // The mask limits the change to bits 0..3 and brings the register in line with control_.
  ppdev_frob_struct frob{kWritableControl, kClaimedControl};
  ioctl(fd_, PPFCONTROL, &frob);
}

bool PpdevPort::Reach(uint16_t base) {
  // tried_ stops a failed open from being repeated at every access to the same base. With a named
  // device, going from base 0x378 to 0x278 keeps the descriptor.
  if (!tried_ || (device_.empty() && base != base_)) Open(base);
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
  // Reach comes before the copy is updated, since a successful Open resets control_ to 0x0C.
  bool reached = Reach(base);
  // Kept even when the port is unreachable, so a later read returns it: 0x2E is stored as 0x0E.
  control_ = value & kWritableControl;
  if (!reached) return {};
  ppdev_frob_struct frob{kWritableControl, control_};
  return Kept(ioctl(fd_, PPFCONTROL, &frob));
}

void PpdevPort::WaitMs(int ms) { clock_.DelayMs(ms); }

bool PpdevPort::Available(uint16_t base, std::string& reason) {
  // Unlike Reach, this retries after a failed open or access.
  if (fd_ < 0 || failed_ || (device_.empty() && base != base_)) Open(base);
  reason = diagnosis_.cause;
  return fd_ >= 0;
}

bool PpdevPort::ReadData(uint8_t& value) {
  if (fd_ < 0) return false;
  unsigned char byte = 0;
  if (ioctl(fd_, PPRDATA, &byte) != 0) return false;
  value = byte;
  return true;
}

void PpdevPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  // A base other than the open one is ignored unless a device was named.
  if (fd_ < 0 || (device_.empty() && base != base_)) return;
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
