// The programmer's lines as the port accesses drive them, decoded the way the hardware
// latches them: each latch takes the data register on the rising edge of its clock line
// at the connector (control bits 0, 1 and 3 are inverted there), the address counter is
// held at 0 while counterReset is 1 and steps on each rising edge of counterClock, and
// the device's byte comes back in two halves on the status lines. Nothing is known
// before the port says it: a latch is unknown until first clocked, the counter until
// first reset. Plain data and plain routines, no I/O: the waveform trace draws on it,
// and the simulated programmer keeps its connector in one. The wiring they follow is
// core/programmer_wiring.h.
#pragma once

#include <cstdint>

// One decoded value, bit by bit: value holds the bits that known marks.
struct DecodedByte {
  uint8_t value = 0;
  uint8_t known = 0;
  bool operator==(const DecodedByte&) const = default;
};

struct ProgrammerLines {
  bool controlKnown = false;
  uint8_t control = 0;      // the control register as last written or read
  bool dataKnown = false;
  uint8_t dataRegister = 0;
  DecodedByte signalLatch;  // whole latches: known is 0x00 or 0xFF
  DecodedByte socketLatch;
  DecodedByte dataLatch;
  bool counterKnown = false;
  uint32_t counter = 0;     // the address counter's count; its low kCounterBits are wired
  DecodedByte deviceByte;   // the byte last read whole; upper half unknown when unread
  DecodedByte upperHalf;    // bits 7..4 read since the last whole byte
  // What a latch takes while control bit 5 has made the data lines inputs: unknown to
  // a trace, high to the simulator, whose lines float up.
  DecodedByte floatingData;
};

// The counter's width: enough for the largest device.
constexpr int kCounterBits = 19;

void DecodeDataWrite(ProgrammerLines& lines, uint8_t value);
// Returns the latch clock lines that rose (ControlBit::SocketClock, SignalClock,
// DataClock): the latches that took a new value.
uint8_t DecodeControlWrite(ProgrammerLines& lines, uint8_t value);
void DecodeControlRead(ProgrammerLines& lines, uint8_t value);
void DecodeStatusRead(ProgrammerLines& lines, uint8_t value);

// programmerEnable at the connector: 1 when on, or unknown.
DecodedByte ProgrammerEnableLevel(const ProgrammerLines& lines);

// Whether every line, bus and the byte read are the same in both (the registers as the
// port holds them aside).
bool SameLevels(const ProgrammerLines& a, const ProgrammerLines& b);
