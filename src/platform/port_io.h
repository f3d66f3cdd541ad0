// Byte access to the three registers of a standard PC parallel port, in PC register
// values, plus the waits the hardware layer asks for. The base address comes with
// every access, so a change of port takes effect at the next one.
#pragma once

#include <cstdint>
#include <string>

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
  // Whether a programmer port answers at this base; when not, reason says why in a
  // few words ("no such port", "permission denied (group lp)").
  virtual bool Available(uint16_t base, std::string& reason) = 0;
};
