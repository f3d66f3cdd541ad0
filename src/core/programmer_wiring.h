// The programmer's wiring as the PC's parallel port sees it: the register offsets, the
// control lines that clock the three latches and the rule by which a latch takes its
// byte, the inversions at the connector, the status lines that carry the device's byte
// and how they cross over, the bits of the SignalLatch and the SocketLatch, their idle
// values, and the socket patterns by size code. Plain constants and constexpr
// routines with no includes beyond <cstdint>, and the one place these facts stand:
// the hardware layer that drives the programmer, the simulator that stands in for it
// and the line decoder of the waveform trace all take them from here.
#pragma once

#include <cstdint>

// The three latches, by the control-register line that clocks them.
enum class Latch { Socket, Signal, Data };

// Register offsets from portBase.
constexpr uint16_t kDataRegister = 0;
constexpr uint16_t kStatusRegister = 1;
constexpr uint16_t kControlRegister = 2;

// Control-register bits, as PC register values (bits 0, 1 and 3 are inverted at the
// connector). Bits 4..7 are never changed.
namespace ControlBit {
constexpr uint8_t SocketClock = 0x01;       // STROBE
constexpr uint8_t SignalClock = 0x02;       // AUTO FEED
constexpr uint8_t DataClock = 0x04;         // INIT
constexpr uint8_t ProgrammerOff = 0x08;     // SELECT IN: 0 = programmerEnable on
constexpr uint8_t DataLinesInput = 0x20;    // set: the data lines are inputs and float
}  // namespace ControlBit

// The control bits a PC port inverts on the way to the connector (STROBE, AUTO FEED,
// SELECT IN); INIT passes as written. So all three clock pulses (register values 1, 0,
// 1 for the SocketLatch and the SignalLatch, 0, 1, 0 for the DataLatch) are low, high,
// low at the connector.
constexpr uint8_t kInvertedControlBits = 0x0B;
// The control lines that clock a latch.
constexpr uint8_t kLatchClockLines =
    ControlBit::SocketClock | ControlBit::SignalClock | ControlBit::DataClock;

// The control lines whose level rises at the connector from one control register value
// to the next. A latch takes the data register on the rising edge of its clock line.
constexpr uint8_t RisingControlLines(uint8_t before, uint8_t after) {
  return static_cast<uint8_t>(~(before ^ kInvertedControlBits) & (after ^ kInvertedControlBits));
}

// The read path. The device's byte comes back four bits at a time on status bits 4..7;
// bits 0..3 are not the programmer's. The port inverts bit 7 (BUSY) on its way in.
constexpr uint8_t kInvertedStatusBits = 0x80;
// Status lines that nothing drives: all high, read as 0x78 (BUSY inverted).
constexpr uint8_t kFloatingStatus = 0x78;

// Which half of the device's byte the status lines carry: nibbleSelect 1, the upper.
enum class Nibble { Upper, Lower };

// The data bit each of status bits 7, 6, 5 and 4 carries, for one half: bits 6 and 7
// cross over.
constexpr uint8_t StatusLineDataBit(Nibble half, int line) {
  constexpr uint8_t kUpper[4] = {0x40, 0x80, 0x20, 0x10};
  constexpr uint8_t kLower[4] = {0x04, 0x08, 0x02, 0x01};
  return half == Nibble::Upper ? kUpper[line] : kLower[line];
}

// The data bits of one half that a status register value carries.
constexpr uint8_t DataBitsOfStatus(uint8_t status, Nibble half) {
  const uint8_t levels = status ^ kInvertedStatusBits;
  uint8_t bits = 0;
  for (int line = 0; line < 4; ++line) {
    if (levels & (0x80 >> line)) bits |= StatusLineDataBit(half, line);
  }
  return bits;
}

// The status register bits 7..4 that one half of a byte drives (bits 0..3 are 0).
constexpr uint8_t StatusOfByte(uint8_t byte, Nibble half) {
  uint8_t levels = 0;
  for (int line = 0; line < 4; ++line) {
    if (byte & StatusLineDataBit(half, line)) levels |= static_cast<uint8_t>(0x80 >> line);
  }
  return static_cast<uint8_t>(levels ^ kInvertedStatusBits);
}

// SignalLatch bits.
namespace SignalBit {
constexpr uint8_t ProgramLine = 0x01;   // 0 while a programming pulse is given
constexpr uint8_t NibbleSelect = 0x04;  // 1: data bits 7..4 on the status lines
constexpr uint8_t SpareSignal = 0x08;
constexpr uint8_t CounterReset = 0x10;
constexpr uint8_t CounterClock = 0x20;
constexpr uint8_t VppEnable = 0x40;
constexpr uint8_t VccSelect = 0x80;     // 0: 6 V supply, 1: 5 V
}  // namespace SignalBit

// SocketLatch bit 4; the other bits are socket lines 0..3 and 5..7.
namespace SocketBit {
constexpr uint8_t WriteMode = 0x10;
}  // namespace SocketBit

// The settle wait after socket lines 0..3 and after every programmerEnable change.
constexpr int kLineSettleMs = 50;

// The idle SignalLatch: vccSelect 1 (5 V), programLine 1, everything else 0.
constexpr uint8_t kIdleSignalLatch = 0x81;

// The size codes (address bits) the socket is wired for: 13 (64K) up to 19 (4M).
constexpr uint8_t kFirstSizeCode = 13;
constexpr uint8_t kLastSizeCode = 19;
constexpr int kSizeCodeCount = kLastSizeCode - kFirstSizeCode + 1;

// One pattern per size code 13..19; bit n is socket line n (bits 0 and 4 always 0).
using SocketPatternTable = uint8_t[kSizeCodeCount];

constexpr SocketPatternTable kReadSocketPatterns = {
    0b0100'0100,  // 13 "64K":  lines 2, 6
    0b0100'0100,  // 14 "128K": lines 2, 6
    0b0000'0100,  // 15 "256K": line 2
    0b0000'0000,  // 16 "512K": none
    0b0010'1000,  // 17 "1M":   lines 3, 5
    0b0010'1000,  // 18 "2M":   lines 3, 5
    0b0000'1000,  // 19 "4M":   line 3
};

constexpr SocketPatternTable kProgramSocketPatterns = {
    0b0100'0100,  // 13 "64K":  lines 2, 6
    0b0100'0100,  // 14 "128K": lines 2, 6
    0b1000'0100,  // 15 "256K": lines 2, 7
    0b1000'0010,  // 16 "512K": lines 1, 7
    0b0010'1000,  // 17 "1M":   lines 3, 5
    0b0010'1000,  // 18 "2M":   lines 3, 5
    0b1000'1000,  // 19 "4M":   lines 3, 7
};

// The order the socket lines are written in: line 3 before line 2.
constexpr int kSocketLineOrder[] = {0, 1, 3, 2, 5, 6, 7};
