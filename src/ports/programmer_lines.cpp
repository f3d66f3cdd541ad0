// Decoding port accesses into the programmer's line levels.
#include "ports/programmer_lines.h"

#include "core/programmer_wiring.h"

namespace {

constexpr DecodedByte kUnknown{0, 0x00};

// What a latch takes on its clock edge: the data register while the port drives it,
// else what floating lines give.
DecodedByte LatchInput(const ProgrammerLines& lines) {
  if (lines.control & ControlBit::DataLinesInput) return lines.floatingData;
  if (!lines.dataKnown) return kUnknown;
  return {lines.dataRegister, 0xFF};
}

// The SignalLatch takes a new value; the address counter follows its lines.
void LatchSignal(ProgrammerLines& lines, DecodedByte value) {
  const DecodedByte before = lines.signalLatch;
  lines.signalLatch = value;
  if (value.known == 0) return;
  if (value.value & SignalBit::CounterReset) {
    lines.counterKnown = true;
    lines.counter = 0;
  } else if (before.known != 0 && !(before.value & SignalBit::CounterClock) &&
             (value.value & SignalBit::CounterClock) && lines.counterKnown) {
    ++lines.counter;
  }
}

}  // namespace

void DecodeDataWrite(ProgrammerLines& lines, uint8_t value) {
  lines.dataKnown = true;
  lines.dataRegister = value;
}

uint8_t DecodeControlWrite(ProgrammerLines& lines, uint8_t value) {
  const bool wasKnown = lines.controlKnown;
  const uint8_t before = lines.control;
  lines.controlKnown = true;
  lines.control = value;
  if (!wasKnown) return 0;  // no edge can be seen without the level before
  const uint8_t clocked = RisingControlLines(before, value) & kLatchClockLines;
  const DecodedByte input = LatchInput(lines);
  if (clocked & ControlBit::SocketClock) lines.socketLatch = input;
  if (clocked & ControlBit::SignalClock) LatchSignal(lines, input);
  if (clocked & ControlBit::DataClock) lines.dataLatch = input;
  return clocked;
}

void DecodeControlRead(ProgrammerLines& lines, uint8_t value) {
  lines.controlKnown = true;
  lines.control = value;
}

// One half of the device's byte: the upper half is kept, the lower one completes it.
void DecodeStatusRead(ProgrammerLines& lines, uint8_t value) {
  if (lines.signalLatch.known == 0) return;
  const bool upper = (lines.signalLatch.value & SignalBit::NibbleSelect) != 0;
  const uint8_t half = DataBitsOfStatus(value, upper ? Nibble::Upper : Nibble::Lower);
  if (upper) {
    lines.upperHalf = {half, 0xF0};
    return;
  }
  lines.deviceByte = {static_cast<uint8_t>(lines.upperHalf.value | half),
                      static_cast<uint8_t>(lines.upperHalf.known | 0x0F)};
  lines.upperHalf = kUnknown;
}

DecodedByte ProgrammerEnableLevel(const ProgrammerLines& lines) {
  if (!lines.controlKnown) return kUnknown;
  return {static_cast<uint8_t>((lines.control & ControlBit::ProgrammerOff) ? 0 : 1), 0x01};
}

bool SameLevels(const ProgrammerLines& a, const ProgrammerLines& b) {
  return a.signalLatch == b.signalLatch && a.socketLatch == b.socketLatch &&
         a.dataLatch == b.dataLatch && a.deviceByte == b.deviceByte &&
         a.counterKnown == b.counterKnown && a.counter == b.counter &&
         ProgrammerEnableLevel(a) == ProgrammerEnableLevel(b);
}
