// ProgrammerPort: the layer over the parallel port that drives the programmer. Three
// write-only latches (SocketLatch, SignalLatch, DataLatch) take the data register when
// their control line is pulsed; the SignalLatch also resets and advances the
// programmer's address counter; the device byte comes back four bits at a time on the
// status lines. The layer's only state is signalShadow and socketShadow in
// ProgramState; every register access goes through ctx.port at the current portBase,
// and every millisecond wait through ctx.port.WaitMs. This layer alone touches the
// port interface; it draws nothing and beeps nothing: what went wrong comes back to
// the caller, who tells the operator. Every access's result goes into
// ProgramState::portHealth; from a failed access on, the port is left alone (nothing
// written, read or waited on) until ClaimPort. Nothing here allocates or logs, except
// CheckPort's reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/programmer_wiring.h"

// One clock pulse of a latch: three read-modify-writes of the control register
// (SocketLatch and SignalLatch bit values 1, 0, 1; DataLatch 0, 1, 0).
void PulseLatchClock(Context& ctx, Latch latch);

// Line setters: change one shadow bit, write the whole shadow to the data register,
// clock the latch, then wait where the line needs it. Nonzero levels count as 1.
void SetProgramLine(Context& ctx, int level);
void SetSpareSignal(Context& ctx, int level);
void SetVpp(Context& ctx, bool on);
// The device supply: 5 V (vccSelect 1, the idle value) or 6 V (vccSelect 0).
enum class Supply { FiveVolts, SixVolts };
void SelectVcc6V(Context& ctx, Supply supply);
void SetWriteMode(Context& ctx, bool on);
// Socket line 0, 1, 2 or 3 (then a 50 ms wait) or 5, 6 or 7 (no wait). Any other line
// number writes nothing: bit 4 is writeMode and is set only by SetWriteMode.
void SetSocketLine(Context& ctx, int line, bool on);

// Advances the programmer's address counter by one (counterClock 0, 1, 0).
void ClockAddress(Context& ctx);
// Sets the address counter to 0 (counterReset 1, 0).
void ResetAddressCounter(Context& ctx);
// Puts value in the data register and clocks the DataLatch.
void WriteDataLatch(Context& ctx, uint8_t value);
// Switches programmerEnable (control bit 3 clear = on), then waits 50 ms.
void SetProgrammerEnable(Context& ctx, bool on);
// The device byte at the counter's current address, upper half first; leaves
// nibbleSelect at 0 and the counter where it was.
uint8_t ReadDeviceByte(Context& ctx);
// Puts every line into its idle value (takes at least 100 ms); socket lines 1..3 and
// 5..7 keep the last socket configuration.
void ResetProgrammer(Context& ctx);

// The last writes before the program lets the port go, with the programmer idle and
// off: each latch re-takes its own idle byte (the socket latch socketShadow on STROBE
// rising, the signal latch signalShadow on AUTO FEED, the data latch 0 on INIT), which
// leaves the control register at 0x0C. That is the value the next claim of the port
// writes, so the next start makes no clock edge; from the idle 0x0B it would raise all
// three clock lines at once and latch whatever the data lines hold. Nothing is written
// when the programmer is not off or no port answers.
void ParkPort(Context& ctx);

// The mean time of one register access in nanoseconds, from timed writes of the data
// register's idle 0: with every latch idle they move no line the programmer takes.
int64_t MeasureAccessNs(Context& ctx);
// The slowest register access that still times a 0.1 ms pulse: through a USB cable each
// access is a transfer of about a millisecond, on a PCIe or on-board port 1-2 us.
constexpr int64_t kSlowestProgrammingAccessNs = 250'000;

// True once an access to the port has failed (an error other than an interrupted call)
// since the port was last claimed.
bool PortFailed(const Context& ctx);
// True once a signal interrupted an access since the port was last claimed.
bool PortInterrupted(const Context& ctx);

// Whether a programmer port answers at portBase; when not, why in a few words ("no such
// port", "permission denied (group lp)"). A port whose access has failed counts as not
// available, with the system's error text, and is not asked.
struct PortCheck {
  bool available = false;
  std::string reason;
};
PortCheck CheckPort(Context& ctx);
// For a device command: forgets how the port's accesses went, then CheckPort, so a
// port that failed is tried afresh.
PortCheck ClaimPort(Context& ctx);
// Puts the programmer into its idle state when a port answers at portBase; nothing
// otherwise.
void IdleProgrammerIfPresent(Context& ctx);
// A millisecond wait of the programmer (a programming pulse), through the port.
void WaitProgrammerMs(Context& ctx, int ms);
// Tells the port where a device operation stands (the trace writes its file between
// bytes).
void NotePortOperation(Context& ctx, OperationPoint point);
// Tells the port the selected device type's size and part number, at the start of a
// device operation.
void NotePortDeviceType(Context& ctx, int32_t bytes, std::string_view part);
// Writes out what the port keeps buffered (the trace).
void FlushPortRecords(Context& ctx);
// Tells the port the measured pulses of a programming run (the trace writes them).
void NotePortPulses(Context& ctx, const PulseFigures& figures);
