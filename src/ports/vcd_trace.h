// The hardware trace as a waveform: a port wrapper that decodes every port access into
// the programmer's lines and writes their changes to the trace file as a Value Change
// Dump (IEEE 1364), which GTKWave and PulseView open. Under the scope "programmer":
//   SignalLatch.*        programLine, nibbleSelect, spareSignal, counterReset,
//                        counterClock, vppEnable, vccSelect
//   SocketLatch.*        socketLine0..3, writeMode, socketLine5..7
//   programmerEnable     1 while on (the connector's level)
//   dataLatch[7..0]      the DataLatch
//   addressCounter[18..0] the address counter's count
//   deviceByte[7..0]     the byte last read from the device, set at its second half
//   violation            an event at each violation the simulated programmer saw (the
//                        texts are in the list at the end of the run)
// The buses are written one wire per bit, named with the bit's index, and the body holds
// no comments, since PulseView's reader stops at the first multi-bit value and at a
// comment; GTKWave joins the bits again (scripts/trace-view).
// A value is x until the port has set it. The dump starts at the first access (at its
// end, all x, when there was none). Times are the clock's nanoseconds (the monotonic
// clock's since the program started, the virtual clock's in tests);
// two changes never share a time: a change at the same nanosecond as the one before is
// written 1 ns after it, so that each step of a latch's clock pulse shows. The lines
// followed are those of the port at the base last accessed: a change of base makes them
// all x again.
// The file is written afresh at start. As the text trace does, it writes out only between
// bytes of a device operation and formats on the stack, so recording a programming pulse
// neither writes nor allocates; the emergency handler's writes go straight to the file.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "core/forwarding_port.h"
#include "ports/programmer_lines.h"
#include "ports/trace.h"

// The wires the dump declares (the violation event besides).
constexpr int kVcdWireCount = 51;

class VcdPort : public ForwardingPort {
 public:
  // Writes the header at once; clock gives the times.
  VcdPort(std::unique_ptr<PortIo> inner, std::shared_ptr<TraceSink> sink, Clock& clock);
  // Closes the dump with the time it ends at.
  ~VcdPort() override;
  VcdPort(const VcdPort&) = delete;
  VcdPort& operator=(const VcdPort&) = delete;

  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void NoteOperation(OperationPoint point) override;
  void FlushRecords() override;
  void EmergencyFlush() override;
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  void EmergencyIdleWritten() override;

  // A violation of the hardware's rules: its event.
  void Violation();

 private:
  enum class Output { Buffered, Emergency };
  void Follow(uint16_t base, Output output);
  void WriteChanges(Output output, bool violation = false);

  std::shared_ptr<TraceSink> sink_;
  Clock& clock_;
  ProgrammerLines lines_;
  bool baseKnown_ = false;
  uint16_t base_ = 0;
  bool started_ = false;         // the first levels have been written
  ProgrammerLines shown_;        // the lines as last written
  char written_[kVcdWireCount] = {};  // each wire's level as last written: '0', '1', 'x'
  uint64_t lastNs_ = 0;          // the time last written
};
