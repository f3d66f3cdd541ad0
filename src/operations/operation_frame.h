// The frame every device operation runs in: the refusals before any hardware is
// touched, the common programmer set-up, the address walk with its progress display
// and Esc stop test, and the outcome rules. The operations give only their own set-up
// order, their work on one byte and their messages. Hardware is reached only through
// ProgrammerPort; the screen only through the screen primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/data_buffer.h"
#include "hardware/programmer_port.h"
#include "core/context.h"
#include "screen/answer_key.h"
#include "screen/screen_questions.h"  // the questions and the progress of the operations

// For the device operations, before they touch the hardware: claims the port afresh
// (a port that failed before is tried again) and is true when one answers at
// portBase. Otherwise lastMessage := "Port 378 not available: <reason>.", the outcome
// PortNotAvailable, a beep, and false. Draws nothing.
bool RequirePort(Context& ctx);

// For programming, whose 0.1 ms pulse a slow port would stretch to milliseconds: true
// when a register access takes at most kSlowestProgrammingAccessNs. Otherwise
// lastMessage := "Port 378 too slow to program: N us an access.", the outcome
// PortNotAvailable, a beep, and false; an access that fails while timed is reported as
// ReportPortFailure says, and false. Call after RequirePort.
bool RequireFastPort(Context& ctx);

// The port as messages name it: "378", "dc00", or the device velkor-batch was given.
std::string PortName(const ProgramState& state);

// "Port 378 failed: <the system's error text>.", cut to fit a message line.
std::string PortFailureMessage(const ProgramState& state);

// After an access failed outside a device operation (an idle state written between
// commands): the emergency idle attempted, lastMessage := PortFailureMessage, the
// outcome PortFailed at lastAddress, a beep, the port's records written out.
void ReportPortFailure(Context& ctx);

// True when a device type is selected; otherwise lastMessage := "No device type
// selected.", the outcome NoDeviceType, a beep, and false. Draws nothing.
bool RequireDevice(Context& ctx);

// True when every buffer index of the worked range (0 .. endAddress - startAddress)
// lies in an allocated block; otherwise lastMessage := "Range exceeds memory buffer.",
// the outcome RangeExceedsBuffer, a beep, and false. Only the operations that use the
// buffer ask.
bool RequireBufferRange(Context& ctx);

// How many bytes the worked range has: endAddress - startAddress + 1, or 0 when the
// range is empty.
size_t WorkedByteCount(const ProgramState& state);

// Counts one call; at every tenth reports address as the progress of the step last
// announced (on velkor's screen: six hex digits over the status panel's "Current
// Address" value, in the colors in effect).
void ShowProgress(Context& ctx, int32_t address);

// True once the operation must wind down as at a request to end the program: such a
// request, or a signal that interrupted a port access.
bool WindDownRequested(Context& ctx);

// The stop test between bytes: true after an interrupted port access; otherwise one
// key-waiting test; the key waiting is read (an extended key whole), one per call in
// the order typed, and true is returned only for Esc. An Esc still undecided (it may
// yet be an Alt key) is decided here.
bool StopRequested(Context& ctx);

enum class SocketUse { Read, Program };

// How an operation brings the programmer from idle into its set-up.
struct ProgrammerSetUp {
  SocketUse socket = SocketUse::Read;
  Supply supply = Supply::FiveVolts;
  // The read operation writes the socket configuration before the enable.
  bool socketBeforeEnable = false;
};

// Tells the clock and the port that the walk is between two bytes: the screen and the
// trace file may be brought up to date here and nowhere inside a byte's timing.
void NoteBetweenBytes(Context& ctx);

// Clears the outcome record, holds job-control stops until FinishOperation and tells
// the clock and the port that an operation starts; then ResetProgrammer; SelectVcc6V for a 6 V run;
// SetProgrammerEnable(true);
// SetWriteMode(false); SetSpareSignal(0); the socket configuration, or the socket
// configuration right after the reset when socketBeforeEnable.
void SetUpProgrammer(Context& ctx, const ProgrammerSetUp& setUp);

// The end of an operation: the clock and the port told so, what happened and the
// address in the outcome (its failed bytes kept), lastMessage and lastAddress, the
// message row cleared, the beep unless the operation ends quietly, the port's records
// (the trace) written out, and job-control stops let through again. When an access to
// the port has failed, that is the outcome whatever the operation found: the emergency
// idle is attempted first, and the end is PortFailed with PortFailureMessage and a
// beep. True unless the port failed.
enum class EndBeep { Beep, Quiet };
bool FinishOperation(Context& ctx, OutcomeKind what, std::string_view message, int32_t address,
                     EndBeep beep);
// The end at a failed port access, reached at address: FinishOperation's failed end.
void FinishAtFailedPort(Context& ctx, int32_t address);

// Where a worked address's byte sits in the DataBuffer: block and offset, advanced
// only at worked addresses.
struct BufferPosition {
  int block = 0;
  int offset = 0;
  void Advance() {
    if (++offset == kBlockSize) {
      offset = 0;
      ++block;
    }
  }
};

// The buffer byte at a position. Only valid once RequireBufferRange has passed.
inline uint8_t& BufferByte(ProgramState& state, BufferPosition position) {
  return (*state.DataBuffer[position.block])[position.offset];
}

// How a walk ended: run to its end, ended by the work at a byte, stopped with Esc, or
// ended at once by a failed port access.
enum class WalkEnd { Complete, Failed, Stopped, PortFailed };

struct WalkOutcome {
  WalkEnd end;
  int32_t address;  // the failing or stopping address; endAddress when complete
};

// The address walk. The programmer's counter must be at 0 (the set-up reset it).
// Every address from 0 to endAddress is shown and clocked; from startAddress on each
// is worked: work(address, position) returns false to end the walk there, and after a
// byte that passed comes the stop test. On the way to startAddress, where no byte is
// worked and a key waits for the first worked address, a request to end the program
// stops the walk at once: the clock-up of a large device would otherwise keep a quit
// signal waiting for seconds. A failed port access (in the set-up, the work or the
// clock) ends the walk at once at the address reached, whatever the work said of its
// byte. work is a callable bool(int32_t address, BufferPosition position); it need not
// judge a byte read from a failed port, which counts for nothing.
template <typename Work>
WalkOutcome WalkAddresses(Context& ctx, Work&& work) {
  ctx.state.progressDivider = 0;
  const int32_t start = ctx.state.startAddress;
  const int32_t end = ctx.state.endAddress;
  BufferPosition position;
  if (PortFailed(ctx)) return {WalkEnd::PortFailed, 0};
  if (end < 0) return {WalkEnd::Complete, end};
  for (int32_t address = 0;; ++address) {
    ShowProgress(ctx, address);
    NoteBetweenBytes(ctx);
    if (address < start && WindDownRequested(ctx)) return {WalkEnd::Stopped, address};
    if (address >= start) {
      const bool passed = work(address, position);
      if (PortFailed(ctx)) return {WalkEnd::PortFailed, address};
      if (!passed) return {WalkEnd::Failed, address};
      if (StopRequested(ctx)) return {WalkEnd::Stopped, address};
      position.Advance();
    }
    ClockAddress(ctx);
    if (PortFailed(ctx)) return {WalkEnd::PortFailed, address};
    if (address == end) return {WalkEnd::Complete, end};
  }
}
