// The tests' reading of the programmer's lines.
#include "support/trace_lines.h"

#include <cstdio>

// Rebuilds the programmer's line levels from the text trace and turns levels back into numbers.
// Take sorts each register line into data, control or status; edges between successive control
// values copy the data register into the latches, loading the signal latch also drives the
// counter, and two status reads form a byte. Values then spells this state out by wire name, with
// -1 becoming x. Lines must be taken in trace order, since each edge is judged against the control
// value before it.
const LatchWires kSignalWires = {
    "programmer.SignalLatch.",
    {"programLine", "nibbleSelect", "spareSignal", "counterReset", "counterClock", "vppEnable",
     "vccSelect"},
    {0x01, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}};
const LatchWires kSocketWires = {
    "programmer.SocketLatch.",
    {"socketLine0", "socketLine1", "socketLine2", "socketLine3", "writeMode", "socketLine5",
     "socketLine6", "socketLine7"},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}};

std::string BusWire(const char* bus, int bit) {
  return std::string("programmer.") + bus + "[" + std::to_string(bit) + "]";
}

namespace {

std::string Level(int value, uint32_t mask) {
  if (value < 0) return "x";
  return (static_cast<uint32_t>(value) & mask) ? "1" : "0";
}

void PutLatch(Levels& levels, const LatchWires& wires, int value) {
  // Seven names leave the eighth null, which ends the loop for the signal latch; the socket latch
  // fills all eight.
  for (int i = 0; i < 8 && wires.names[i] != nullptr; ++i) {
    levels[std::string(wires.scope) + wires.names[i]] = Level(value, wires.masks[i]);
  }
}

void PutBus(Levels& levels, const char* bus, int width, int64_t value) {
  for (int bit = 0; bit < width; ++bit) {
    levels[BusWire(bus, bit)] = value < 0 ? "x" : ((value >> bit) & 1) ? "1" : "0";
  }
}

// Whether a line rose at the connector, where inverted lines are the register's opposite.
bool Rose(int before, int after, int bit, bool inverted) {
  // Comparing with inverted flips both levels, so an inverted line rises when its register bit
  // goes from 1 to 0.
  const bool was = ((before & bit) != 0) != inverted;
  const bool is = ((after & bit) != 0) != inverted;
  return !was && is;
}

}  // namespace

// Bits without a wire are lost: a signal latch of 0x07 reads back as 0x05, because no wire has
// mask 0x02. A wire absent from levels makes at() throw.
int LatchValue(const Levels& levels, const LatchWires& wires) {
  int value = 0;
  for (int i = 0; i < 8 && wires.names[i] != nullptr; ++i) {
    const std::string& level = levels.at(std::string(wires.scope) + wires.names[i]);
    if (level == "x") return -1;
    if (level == "1") value |= wires.masks[i];
  }
  return value;
}

int64_t BusValue(const Levels& levels, const char* bus, int width) {
  int64_t value = 0;
  for (int bit = 0; bit < width; ++bit) {
    const std::string& level = levels.at(BusWire(bus, bit));
    if (level == "x") return -1;
    if (level == "1") value |= int64_t{1} << bit;
  }
  return value;
}

bool TextDecoder::Take(const std::string& line) {
  char kind = 0;
  unsigned address = 0, value = 0;
  if (std::sscanf(line.c_str(), "%c %x %x", &kind, &address, &value) != 3) return false;
  if (kind != 'w' && kind != 'r') return false;
  // The low two address bits pick the register: 378 is data, 379 status, 37a control.
  const unsigned offset = address & 0x3;
  if (kind == 'w' && offset == 0) data_ = static_cast<int>(value);
  if (offset == 2) Control(kind == 'w', static_cast<int>(value));
  if (kind == 'r' && offset == 1) Status(static_cast<int>(value));
  return true;
}

Levels TextDecoder::Values() const {
  Levels levels;
  PutLatch(levels, kSignalWires, signal_);
  PutLatch(levels, kSocketWires, socket_);
  levels["programmer.programmerEnable"] = control_ < 0 ? "x" : (control_ & 0x08) ? "0" : "1";
  PutBus(levels, "dataLatch", 8, dataLatch_);
  PutBus(levels, "addressCounter", 19, counter_);
  PutBus(levels, "deviceByte", 8, byte_);
  return levels;
}

void TextDecoder::Control(bool write, int value) {
  const int before = control_;
  control_ = value;
  // A read only refreshes the known control value, and the first value of all has nothing before
  // it to show an edge.
  if (!write || before < 0) return;
  if (Rose(before, value, 0x01, true)) socket_ = data_;
  if (Rose(before, value, 0x02, true)) Signal(data_);
  if (Rose(before, value, 0x04, false)) dataLatch_ = data_;
}

void TextDecoder::Signal(int value) {
  const int before = signal_;
  signal_ = value;
  if (value & 0x10) {
    counter_ = 0;
  } else if (before >= 0 && !(before & 0x20) && (value & 0x20) && counter_ >= 0) {
    counter_ = (counter_ + 1) % (1 << 19);
  }
}

// The upper half must come first, read with nibbleSelect at 1. For example, status 0x38 gives 7,
// kept as 0x70; then 0xC7 with nibbleSelect at 0 gives 8, and the byte is 0x78.
void TextDecoder::Status(int value) {
  const int s = value ^ 0x80;
  const bool upper = signal_ >= 0 && (signal_ & 0x04);
  const int shift = upper ? 4 : 0;
  int half = 0;
  if (s & 0x80) half |= 0x4;
  if (s & 0x40) half |= 0x8;
  if (s & 0x20) half |= 0x2;
  if (s & 0x10) half |= 0x1;
  if (upper) {
    upper_ = half << shift;
  } else if (upper_ >= 0) {
    byte_ = upper_ | half;
    // Forgetting the upper half keeps a repeated lower read from changing the finished byte.
    upper_ = -1;
  }
}
