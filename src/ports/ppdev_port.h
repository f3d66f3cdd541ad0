// PpdevPort: the machine's parallel port through Linux's ppdev driver. The port used is
// the /dev/parportN whose base address (the first number in
// /proc/sys/dev/parport/parportN/base-addr) equals the base of the access, or, once
// UseDevice has named one, that device whatever the base. It is opened and claimed
// exclusively at the first access, not when created, and released (PPRELEASE, then
// close) when an access names another base or the port is destroyed. ppdev takes PC
// register values, so values pass unchanged; only control bits 0..3 are ever written
// (bit 5 would turn the data lines around), and control reads return the copy of what
// was last written. When the port cannot be used, Available says why (Diagnosis gives
// the cause and the remedy as values) and every access does nothing: status reads
// 0x78, control reads the cached value. An access whose ioctl fails reports the
// system's error number; the port is then opened and claimed afresh at the next
// Available (the device may have come back).
#pragma once

#include <cstdint>
#include <string>

#include "core/port_io.h"
#include "platform/clock.h"
#include "ports/parport_facts.h"

// The device path (devRoot/parportN) of the lowest numbered port whose base address is
// base, or an empty string when none is listed with it.
std::string FindParportDevice(const PpdevPaths& paths, uint16_t base);

class PpdevPort : public PortIo {
 public:
  explicit PpdevPort(Clock& clock, PpdevPaths paths = {});
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // From now on every access goes to device (devRoot/parportN), whatever its base: the
  // way to a port registered at base 0 or at a base the operator does not know.
  void UseDevice(const std::string& device);

  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  // Tries again to reach a port that failed before, so fixing permissions or unloading
  // the printer driver takes effect at the next device operation.
  bool Available(uint16_t base, std::string& reason) override;
  // The descriptor and the control value are kept, so these need nothing but an ioctl;
  // nothing is buffered to flush.
  void EmergencyFlush() override {}
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  uint8_t EmergencyControl(uint16_t base) override;
  // A real port has no use for the notices: its time is the machine's own.
  void NoteBusyLoop(int32_t) override {}
  void NoteLoopCalibration(double) override {}
  void NoteWaitNs(int64_t) override {}
  void NoteOperation(OperationPoint) override {}
  void NoteDeviceType(int32_t, std::string_view) override {}
  void NotePulses(const PulseFigures&) override {}
  void EmergencyIdleWritten() override {}
  void FlushRecords() override {}

  // Why the last attempt to reach the port failed (fault None when it did not).
  const PortDiagnosis& Diagnosis() const { return diagnosis_; }
  // The data register as the port reads it back (PPRDATA); false when it cannot be.
  bool ReadData(uint8_t& value);

 private:
  // True when the port of base is open and claimed; opens it when base is new.
  bool Reach(uint16_t base);
  // Keeps the result of an ioctl: 0, or the error number, which (but for EINTR, an
  // access not made) marks the port as failed.
  PortResult Kept(int returned);
  void Open(uint16_t base);
  void Release();

  Clock& clock_;
  PpdevPaths paths_;
  std::string device_;  // set by UseDevice: the base is then ignored
  int fd_ = -1;
  bool tried_ = false;
  uint16_t base_ = 0;
  PortDiagnosis diagnosis_;
  uint8_t control_ = 0x0C;
  bool failed_ = false;  // an access failed: Available opens the port afresh
};
