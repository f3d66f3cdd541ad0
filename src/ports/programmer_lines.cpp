// Decoding port accesses into the programmer's line levels.
#include "ports/programmer_lines.h"

#include "core/programmer_wiring.h"

namespace {

// Control bits that a PC port inverts on the way to the connector.
constexpr uint8_t kInvertedControl = 0x0B;
// Control bit 5: set, the port's data lines are inputs and a latch takes floating lines.
constexpr uint8_t kDataLinesInput = 0x20;
constexpr uint32_t kCounterMask = (uint32_t{1} << kCounterBits) - 1;
constexpr DecodedByte kUnknown{0, 0x00};

// The data bits that status lines 7, 6, 5 and 4 carry, by nibbleSelect.
constexpr uint8_t kUpperBits[4] = {0x40, 0x80, 0x20, 0x10};
constexpr uint8_t kLowerBits[4] = {0x04, 0x08, 0x02, 0x01};

// What a latch takes on its clock edge: the data register while the port drives it.
DecodedByte LatchInput(const ProgrammerLines& lines) {
  if (!lines.dataKnown || (lines.control & kDataLinesInput)) return kUnknown;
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
    lines.counter = (lines.counter + 1) & kCounterMask;
  }
}

}  // namespace

void DecodeDataWrite(ProgrammerLines& lines, uint8_t value) {
  lines.dataKnown = true;
  lines.dataRegister = value;
}

void DecodeControlWrite(ProgrammerLines& lines, uint8_t value) {
  const bool wasKnown = lines.controlKnown;
  const uint8_t before = lines.control ^ kInvertedControl;
  lines.controlKnown = true;
  lines.control = value;
  if (!wasKnown) return;  // no edge can be seen without the level before
  const uint8_t rising = static_cast<uint8_t>(~before & (value ^ kInvertedControl));
  const DecodedByte input = LatchInput(lines);
  if (rising & ControlBit::SocketClock) lines.socketLatch = input;
  if (rising & ControlBit::SignalClock) LatchSignal(lines, input);
  if (rising & ControlBit::DataClock) lines.dataLatch = input;
}

void DecodeControlRead(ProgrammerLines& lines, uint8_t value) {
  lines.controlKnown = true;
  lines.control = value;
}

// One half of the device's byte: the upper half is kept, the lower one completes it.
void DecodeStatusRead(ProgrammerLines& lines, uint8_t value) {
  if (lines.signalLatch.known == 0) return;
  const uint8_t levels = value ^ 0x80;  // BUSY comes back inverted
  const bool upper = (lines.signalLatch.value & SignalBit::NibbleSelect) != 0;
  const uint8_t* bits = upper ? kUpperBits : kLowerBits;
  uint8_t half = 0;
  for (int i = 0; i < 4; ++i) {
    if (levels & (0x80 >> i)) half |= bits[i];
  }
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
