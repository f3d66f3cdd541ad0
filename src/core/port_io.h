// Byte access to the three registers of a standard PC parallel port, in PC register
// values, plus the waits the hardware layer asks for. The base address comes with
// every access, so a change of port takes effect at the next one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/operation_point.h"
#include "core/pulse_figures.h"

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual void WriteData(uint16_t base, uint8_t value) = 0;
  virtual uint8_t ReadStatus(uint16_t base) = 0;
  virtual uint8_t ReadControl(uint16_t base) = 0;
  virtual void WriteControl(uint16_t base, uint8_t value) = 0;
  // A millisecond wait that the hardware layer or a device operation asks for.
  virtual void WaitMs(int ms) = 0;
  // Told of every calibrated busy loop the hardware layer runs (for the trace).
  virtual void NoteBusyLoop(int32_t iterations) { (void)iterations; }
  // Told once, after calibration, of the calibrated time of one busy-loop iteration.
  virtual void NoteLoopCalibration(double nsPerIteration) { (void)nsPerIteration; }
  // Told of every microsecond top-up wait, with the nanoseconds actually waited.
  virtual void NoteWaitNs(int64_t ns) { (void)ns; }
  // Told where a device operation stands (the trace writes its file between bytes).
  virtual void NoteOperation(OperationPoint point) { (void)point; }
  // Told, at the end of each programming run, how long its pulses really lasted.
  virtual void NotePulses(const PulseFigures& figures) { (void)figures; }
  // Whether a programmer port answers at this base; when not, reason says why in a
  // few words ("no such port", "permission denied (group lp)").
  virtual bool Available(uint16_t base, std::string& reason) = 0;
  // Writes out what the port keeps buffered (the trace): at the end of every device
  // operation and on every way out of the program.
  virtual void FlushRecords() {}

  // For the emergency handler, which may run at any moment (a crash): the same, and a
  // register write (offset 0 data, 2 control), with system calls only: no allocation,
  // no lock, no wait. Nothing is written to a port that was never reached.
  virtual void EmergencyFlush() {}
  virtual void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
    (void)base;
    (void)offset;
    (void)value;
  }
  // Told when the emergency idle has been written (the simulator checks it).
  virtual void EmergencyIdleWritten() {}
  // The control register as last written, known without an access.
  virtual uint8_t EmergencyControl(uint16_t base) {
    (void)base;
    return 0x0C;
  }
};
