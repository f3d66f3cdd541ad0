// PpdevStandIn: one parallel port as Linux's ppdev driver offers it to the programs
// that open its device file, answering their ioctls, with the port's registers reached
// through a PortIo (the simulated programmer, as VELKOR_PORT=sim builds it). It knows
// nothing of FUSE, so its rules are tested without a mount.
//
// As in ppdev, each open file registers with the port at its first PPCLAIM, exclusively
// when it asked with PPEXCL before; an exclusive registration is refused with ENXIO
// while any other file is registered, and any registration while an exclusive one
// stands. PPEXCL after the registration is EINVAL unless the file is already exclusive.
// Register access needs the claim (EINVAL without it), a second PPCLAIM and a PPRELEASE
// unclaimed are EINVAL, and a command it does not know is ENOTTY. A claim puts back the
// control lines the file had when it last released (0x0C at its first claim), as the
// port driver restores a device's state; only control bits 0..3 are ever written.
// The port's lines are the hardware's: they stay as the last file left them, from one
// open to the next. Closing a file releases it. A register access that the port below
// fails answers with its error, as the driver does when the port goes away. Where
// ppdev would make a claim wait for another holder (two files registered without
// PPEXCL), the stand-in, which answers one request at a time, refuses with EAGAIN
// instead.
//
// Beyond the kernel it keeps two rules of the programs that use it, listed as
// violations: a claim that raises a latch's clock line ("latch clocked outside a latch
// write": the latch takes whatever the data lines hold, which no latch write asked
// for), and a file closed while it still holds its claim ("closed without PPRELEASE":
// the kernel releases it and logs that user space forgot). As options it has another
// driver registered on the port (the printer driver lp: every exclusive registration
// is refused with ENXIO) and data lines that are not driven (PPRDATA reads 0xFF).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/port_io.h"

class PpdevStandIn {
 public:
  // beforeAccess runs before every register access (the FUSE server credits the time
  // that has passed to the simulator there); base is the port's base address.
  PpdevStandIn(PortIo& registers, uint16_t base, std::function<void()> beforeAccess = {});

  // A new open file; its handle.
  uint64_t Open();
  // The file closed: released and unregistered.
  void Close(uint64_t handle);
  // One ioctl: in holds the argument a write command carries, out takes what a read
  // command returns, each _IOC_SIZE(command) bytes. 0 or a negative errno.
  int Ioctl(uint64_t handle, unsigned int command, const void* in, void* out);

  // Another driver registered on the port before any file, non-exclusively.
  void RegisterOtherDriver() { otherDriver_ = true; }
  // The data register reads back what was written (true), or floats at 0xFF.
  void DriveDataLines(bool drive) { drivesData_ = drive; }

  int OpenFiles() const { return static_cast<int>(files_.size()); }
  const std::vector<std::string>& Violations() const { return violations_; }
  // Whether some file holds the claim.
  bool Claimed() const { return holder_ != 0; }
  uint8_t Control() const { return control_; }

 private:
  struct File {
    bool exclusive = false;
    bool registered = false;
    uint8_t savedControl = 0x0C;
  };
  int Claim(uint64_t handle, File& file);
  int Release(uint64_t handle, File& file);
  int Exclusive(File& file);
  int Access(unsigned int command, const void* in, void* out);
  // 0, or the negative errno of the register write.
  int WriteControl(uint8_t mask, uint8_t value);
  void Violation(std::string what) { violations_.push_back(std::move(what)); }

  PortIo& registers_;
  uint16_t base_;
  std::function<void()> beforeAccess_;
  std::map<uint64_t, File> files_;
  uint64_t nextHandle_ = 1;
  uint64_t holder_ = 0;  // the handle that holds the claim; 0: none
  uint8_t control_ = 0x0C;
  uint8_t data_ = 0;
  bool otherDriver_ = false;
  bool drivesData_ = true;
  std::vector<std::string> violations_;
};
