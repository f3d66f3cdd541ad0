// The notices a port is given besides its accesses: where a device operation stands,
// the calibrated busy loops and top-up waits, the measured pulses of a programming
// run, the emergency idle written, and when to write out its records. Only some ports
// want them (the trace records them, the simulator times itself by them); each port
// says for itself what it does with each one, so none can be dropped unnoticed.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/pulse_figures.h"
#include "platform/operation_point.h"

class PortObserver {
 public:
  virtual ~PortObserver() = default;
  // Every calibrated busy loop the hardware layer runs.
  virtual void NoteBusyLoop(int32_t iterations) = 0;
  // Once, after calibration: the calibrated time of one busy-loop iteration.
  virtual void NoteLoopCalibration(double nsPerIteration) = 0;
  // Every microsecond top-up wait, with the nanoseconds actually waited.
  virtual void NoteWaitNs(int64_t ns) = 0;
  // Where a device operation stands (the trace writes its file between bytes).
  virtual void NoteOperation(OperationPoint point) = 0;
  // At the start of each device operation: the selected device type's size in bytes
  // (0 for none) and part number, as the chip in the socket should be (the simulator
  // makes a chip not made yet of that size).
  virtual void NoteDeviceType(int32_t bytes, std::string_view part) = 0;
  // At the end of each programming run: how long its pulses really lasted.
  virtual void NotePulses(const PulseFigures& figures) = 0;
  // The emergency idle has been written (the simulator checks the state it leaves).
  virtual void EmergencyIdleWritten() = 0;
  // Writes out what the port keeps buffered: at the end of every device operation and
  // on every way out of the program.
  virtual void FlushRecords() = 0;
};
