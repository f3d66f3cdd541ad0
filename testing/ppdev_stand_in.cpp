// The ppdev stand-in's rules: registration, claims and the register commands.
#include "testing/ppdev_stand_in.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "core/programmer_wiring.h"

namespace {

// The control lines a PC port lets a program drive: STROBE, AUTO FEED, INIT, SELECT IN.
constexpr uint8_t kWritableControl = 0x0F;

}  // namespace

PpdevStandIn::PpdevStandIn(PortIo& registers, uint16_t base, std::function<void()> beforeAccess)
    : registers_(registers), base_(base), beforeAccess_(std::move(beforeAccess)) {}

uint64_t PpdevStandIn::Open() {
  const uint64_t handle = nextHandle_++;
  files_[handle] = File{};
  return handle;
}

void PpdevStandIn::Close(uint64_t handle) {
  if (holder_ == handle) {
    Violation("closed without PPRELEASE");
    holder_ = 0;
  }
  files_.erase(handle);
}

int PpdevStandIn::Ioctl(uint64_t handle, unsigned int command, const void* in, void* out) {
  auto found = files_.find(handle);
  if (found == files_.end()) return -EBADF;
  File& file = found->second;
  switch (command) {
    case PPCLAIM:
      return Claim(handle, file);
    case PPEXCL:
      return Exclusive(file);
    case PPRELEASE:
      return Release(handle, file);
    case PPWDATA:
    case PPRDATA:
    case PPRSTATUS:
    case PPRCONTROL:
    case PPWCONTROL:
    case PPFCONTROL:
      if (holder_ != handle) return -EINVAL;
      return Access(command, in, out);
    default:
      return -ENOTTY;
  }
}

// Registers the file at its first claim, then takes the port and puts its lines back.
int PpdevStandIn::Claim(uint64_t handle, File& file) {
  if (holder_ == handle) return -EINVAL;
  if (!file.registered) {
    if (otherDriver_ && file.exclusive) return -ENXIO;
    for (const auto& [other, registrant] : files_) {
      if (other == handle || !registrant.registered) continue;
      if (file.exclusive || registrant.exclusive) return -ENXIO;
    }
    file.registered = true;
  }
  if (holder_ != 0) return -EAGAIN;
  holder_ = handle;
  if (RisingControlLines(control_, file.savedControl) & kLatchClockLines) {
    Violation("latch clocked outside a latch write");
  }
  WriteControl(kWritableControl, file.savedControl);
  return 0;
}

int PpdevStandIn::Exclusive(File& file) {
  if (file.registered) return file.exclusive ? 0 : -EINVAL;
  file.exclusive = true;
  return 0;
}

// Gives the port up, keeping the file's control lines for its next claim.
int PpdevStandIn::Release(uint64_t handle, File& file) {
  if (holder_ != handle) return -EINVAL;
  file.savedControl = control_;
  holder_ = 0;
  return 0;
}

int PpdevStandIn::Access(unsigned int command, const void* in, void* out) {
  uint8_t byte = 0;
  switch (command) {
    case PPWDATA:
      std::memcpy(&byte, in, 1);
      if (beforeAccess_) beforeAccess_();
      data_ = byte;
      return -registers_.WriteData(base_, byte).error;
    case PPRDATA:
      if (beforeAccess_) beforeAccess_();
      byte = drivesData_ ? data_ : 0xFF;
      std::memcpy(out, &byte, 1);
      return 0;
    case PPRSTATUS: {
      if (beforeAccess_) beforeAccess_();
      const PortRead read = registers_.ReadStatus(base_);
      if (!read.Ok()) return -read.error;
      std::memcpy(out, &read.value, 1);
      return 0;
    }
    case PPRCONTROL:
      byte = control_ & kWritableControl;
      std::memcpy(out, &byte, 1);
      return 0;
    case PPWCONTROL:
      std::memcpy(&byte, in, 1);
      return WriteControl(kWritableControl, byte);
    default: {
      ppdev_frob_struct frob{};
      std::memcpy(&frob, in, sizeof frob);
      return WriteControl(frob.mask, frob.val);
    }
  }
}

// The port driver's frob: the masked bits replaced by (XOR with) value, both limited
// to the lines a program may drive; the whole register is written.
int PpdevStandIn::WriteControl(uint8_t mask, uint8_t value) {
  mask &= kWritableControl;
  value &= kWritableControl;
  control_ = static_cast<uint8_t>((control_ & ~mask) ^ value);
  if (beforeAccess_) beforeAccess_();
  return -registers_.WriteControl(base_, control_).error;
}
