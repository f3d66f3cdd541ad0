// The waveform trace: its wires, its header, and the value changes of each access.
#include "ports/vcd_trace.h"

#include <string>

#include "core/programmer_wiring.h"

namespace {

// Where a wire's level comes from.
enum class Source { Signal, Socket, Enable, DataLatch, Counter, DeviceByte };

// One group of wires: a latch's named lines (one mask each), or a bus of width bits.
struct WireGroup {
  const char* scope;  // nullptr: directly under "programmer"
  Source source;
  const char* names[8];
  uint8_t masks[8];
  int width;          // a bus: its wires are name[width-1] .. name[0]
};

constexpr WireGroup kGroups[] = {
    {"SignalLatch", Source::Signal,
     {"programLine", "nibbleSelect", "spareSignal", "counterReset", "counterClock", "vppEnable",
      "vccSelect"},
     {SignalBit::ProgramLine, SignalBit::NibbleSelect, SignalBit::SpareSignal,
      SignalBit::CounterReset, SignalBit::CounterClock, SignalBit::VppEnable,
      SignalBit::VccSelect},
     0},
    {"SocketLatch", Source::Socket,
     {"socketLine0", "socketLine1", "socketLine2", "socketLine3", "writeMode", "socketLine5",
      "socketLine6", "socketLine7"},
     {0x01, 0x02, 0x04, 0x08, SocketBit::WriteMode, 0x20, 0x40, 0x80},
     0},
    {nullptr, Source::Enable, {"programmerEnable"}, {0x01}, 0},
    {nullptr, Source::DataLatch, {"dataLatch"}, {}, 8},
    {nullptr, Source::Counter, {"addressCounter"}, {}, kCounterBits},
    {nullptr, Source::DeviceByte, {"deviceByte"}, {}, 8},
};

// One wire: its source and the bit of it (a mask for a latch line, an index for a bus).
struct Wire {
  Source source;
  uint32_t bit;
};

constexpr int LineCount(const WireGroup& group) {
  int count = 0;
  while (count < 8 && group.names[count] != nullptr) ++count;
  return count;
}

constexpr int WireCount() {
  int count = 0;
  for (const WireGroup& group : kGroups) count += group.width > 0 ? group.width : LineCount(group);
  return count;
}
static_assert(WireCount() == kVcdWireCount);

// Identifiers are letters: A..Z, then a..z; the last one is the violation event's.
constexpr int kViolationId = kVcdWireCount;
static_assert(kViolationId < 52);
constexpr char Id(int index) {
  return static_cast<char>(index < 26 ? 'A' + index : 'a' + (index - 26));
}

// The wires in declaration order, each bus from its top bit down.
struct WireTable {
  Wire wires[kVcdWireCount];
};
constexpr WireTable MakeWires() {
  WireTable table{};
  int n = 0;
  for (const WireGroup& group : kGroups) {
    if (group.width == 0) {
      for (int i = 0; i < LineCount(group); ++i) table.wires[n++] = {group.source, group.masks[i]};
    } else {
      for (int bit = group.width - 1; bit >= 0; --bit) {
        table.wires[n++] = {group.source, static_cast<uint32_t>(bit)};
      }
    }
  }
  return table;
}
constexpr WireTable kWires = MakeWires();

char Level(bool known, bool set) { return !known ? 'x' : set ? '1' : '0'; }

char MaskLevel(const DecodedByte& byte, uint32_t mask) {
  return Level((byte.known & mask) == mask, (byte.value & mask) != 0);
}

char WireLevel(const ProgrammerLines& lines, const Wire& wire) {
  switch (wire.source) {
    case Source::Signal: return MaskLevel(lines.signalLatch, wire.bit);
    case Source::Socket: return MaskLevel(lines.socketLatch, wire.bit);
    case Source::Enable: return MaskLevel(ProgrammerEnableLevel(lines), wire.bit);
    case Source::DataLatch: return MaskLevel(lines.dataLatch, 1u << wire.bit);
    case Source::Counter: return Level(lines.counterKnown, (lines.counter >> wire.bit) & 1);
    case Source::DeviceByte: return MaskLevel(lines.deviceByte, 1u << wire.bit);
  }
  return 'x';
}

// The header: scopes and wires.
std::string Header() {
  std::string text =
      "$version Velkor port trace $end\n"
      "$comment times in nanoseconds from the start of the program; x until the port "
      "sets a value $end\n"
      "$timescale 1ns $end\n"
      "$scope module programmer $end\n";
  int n = 0;
  auto declare = [&](const std::string& name) {
    text += std::string("$var wire 1 ") + Id(n++) + " " + name + " $end\n";
  };
  for (const WireGroup& group : kGroups) {
    if (group.scope != nullptr) text += std::string("$scope module ") + group.scope + " $end\n";
    if (group.width == 0) {
      for (int i = 0; i < LineCount(group); ++i) declare(group.names[i]);
    } else {
      for (int bit = group.width - 1; bit >= 0; --bit) {
        declare(std::string(group.names[0]) + "[" + std::to_string(bit) + "]");
      }
    }
    if (group.scope != nullptr) text += "$upscope $end\n";
  }
  text += std::string("$var event 1 ") + Id(kViolationId) + " violation $end\n";
  text += "$upscope $end\n$enddefinitions $end";
  return text;
}

// Text gathered on the stack: one time and the changes at it. What does not fit is cut.
class Batch {
 public:
  void Add(char c) {
    if (length_ < sizeof text_) text_[length_++] = c;
  }
  void Add(std::string_view text) {
    for (char c : text) Add(c);
  }
  void AddDecimal(uint64_t value) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Add(digits[--count]);
  }
  bool Empty() const { return length_ == 0; }
  std::string_view Text() const { return {text_, length_}; }

 private:
  char text_[512];
  size_t length_ = 0;
};

}  // namespace

VcdPort::VcdPort(std::unique_ptr<PortIo> inner, std::shared_ptr<TraceSink> sink, Clock& clock)
    : ForwardingPort(std::move(inner)), sink_(std::move(sink)), clock_(clock) {
  sink_->Line(Header());
}

VcdPort::~VcdPort() {
  // A run that never reached the port leaves no waveform: its header alone shows nothing.
  if (!started_) {
    sink_->Abandon();
    return;
  }
  const uint64_t now = clock_.NowNs();
  if (now <= lastNs_) return;
  Batch end;
  end.Add('#');
  end.AddDecimal(now);
  sink_->Line(end.Text());
}

// Starts following the port at base when it is not the one followed so far.
void VcdPort::Follow(uint16_t base, Output output) {
  if (baseKnown_ && base == base_) return;
  baseKnown_ = true;
  base_ = base;
  lines_ = ProgrammerLines{};
  WriteChanges(output);
}

// Writes the wires that changed since the last write, and the violation event, under one
// time after the last one. The first write gives every wire's level, and its time starts
// the dump, so that a viewer starts at the first access rather than at the program's
// start, seconds earlier (the timing calibration).
void VcdPort::WriteChanges(Output output, bool violation) {
  // Most accesses change no line (two of a clock pulse's three steps, control reads).
  if (started_ && !violation && SameLevels(lines_, shown_)) return;
  shown_ = lines_;
  Batch changes;
  if (!started_) changes.Add("$dumpvars\n");
  for (int i = 0; i < kVcdWireCount; ++i) {
    const char level = WireLevel(lines_, kWires.wires[i]);
    if (started_ && level == written_[i]) continue;
    written_[i] = level;
    changes.Add(level);
    changes.Add(Id(i));
    changes.Add('\n');
  }
  if (!started_) changes.Add("$end\n");
  started_ = true;
  if (changes.Empty() && !violation) return;
  uint64_t now = clock_.NowNs();
  if (now <= lastNs_) now = lastNs_ + 1;
  lastNs_ = now;
  Batch batch;
  batch.Add('#');
  batch.AddDecimal(now);
  batch.Add('\n');
  batch.Add(changes.Text());
  if (violation) {
    batch.Add('1');
    batch.Add(Id(kViolationId));
    batch.Add('\n');
  }
  std::string_view text = batch.Text();
  text.remove_suffix(1);  // the sink ends the line
  if (output == Output::Emergency) {
    sink_->EmergencyLine("", text);
  } else {
    sink_->Line(text);
  }
}

PortResult VcdPort::WriteData(uint16_t base, uint8_t value) {
  Follow(base, Output::Buffered);
  DecodeDataWrite(lines_, value);
  WriteChanges(Output::Buffered);
  return ForwardingPort::WriteData(base, value);
}

PortRead VcdPort::ReadStatus(uint16_t base) {
  const PortRead read = ForwardingPort::ReadStatus(base);
  Follow(base, Output::Buffered);
  DecodeStatusRead(lines_, read.value);
  WriteChanges(Output::Buffered);
  return read;
}

PortRead VcdPort::ReadControl(uint16_t base) {
  const PortRead read = ForwardingPort::ReadControl(base);
  Follow(base, Output::Buffered);
  DecodeControlRead(lines_, read.value);
  WriteChanges(Output::Buffered);
  return read;
}

PortResult VcdPort::WriteControl(uint16_t base, uint8_t value) {
  Follow(base, Output::Buffered);
  DecodeControlWrite(lines_, value);
  WriteChanges(Output::Buffered);
  return ForwardingPort::WriteControl(base, value);
}

void VcdPort::NoteOperation(OperationPoint point) {
  switch (point) {
    case OperationPoint::Start: sink_->Hold(true); break;
    case OperationPoint::BetweenBytes: sink_->BetweenBytes(); break;
    case OperationPoint::End: sink_->Hold(false); break;
  }
  ForwardingPort::NoteOperation(point);
}

void VcdPort::FlushRecords() {
  sink_->Flush();
  ForwardingPort::FlushRecords();
}

void VcdPort::EmergencyFlush() {
  sink_->EmergencyFlush();
  ForwardingPort::EmergencyFlush();
}

void VcdPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  Follow(base, Output::Emergency);
  if (offset == kDataRegister) DecodeDataWrite(lines_, value);
  if (offset == kControlRegister) DecodeControlWrite(lines_, value);
  WriteChanges(Output::Emergency);
  ForwardingPort::EmergencyWrite(base, offset, value);
}

void VcdPort::EmergencyIdleWritten() {
  sink_->EmergencyOver();
  ForwardingPort::EmergencyIdleWritten();
}

void VcdPort::Violation() { WriteChanges(Output::Buffered, true); }
