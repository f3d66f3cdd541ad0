// Programming a device from the DataBuffer, byte by byte.
#pragma once

#include <cstdint>

#include "core/context.h"

// Programs data into the cell at the address counter's current address: pulses and
// reads back up to pulseRetries times (at least once). With QuickPulse each attempt
// is one pulse, and a byte that reads back right after X pulses gets one final pulse
// of finalPulseFactor * X pulse widths; other algorithms only read back. True when the
// cell reads back equal to data. The counter is neither reset nor advanced. After a
// quit request it gives no further pulse and reads the cell back once, true when it
// reads right; a long pulse under way ends within 100 ms of the request. Each pulse's
// measured width goes into state.pulseHistogram.
bool ProgramByte(Context& ctx, uint8_t data);

// AskFirst asks the operator before anything is done (main menu key P); Unattended
// starts at once (the auto program, which has asked already).
enum class ProgramMode { AskFirst, Unattended };

// Whether a byte that already holds its buffer value is programmed all the same
// (Program, as P and A do) or left alone (SkipHeld, for programming over a chip's
// contents). SkipHeld first reads the range at 6 V, as verify does, so that a weak cell
// that reads right at 5 V only is still pulsed; when every byte holds its value, that
// read is all that runs.
enum class HeldBytes { Program, SkipHeld };

// Programs startAddress..endAddress from buffer indices 0 onwards, asking first as the
// mode says. A failed byte asks to continue, go on nonstop, or stop. True only when
// the walk ran to endAddress. A started run empties state.pulseHistogram first and
// tells the port its pulse figures at the end; they count the pulses given.
bool ProgramDevice(Context& ctx, ProgramMode mode, HeldBytes held = HeldBytes::Program);
