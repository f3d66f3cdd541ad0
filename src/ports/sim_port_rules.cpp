// The simulated programmer's checks of the rules the real hardware punishes: socket
// patterns, supply, pulse and settle timing on credited time, and the bus rules. They
// only watch and spoil pulses; what the connector model reads or latches stays what
// the hardware would give.
#include <cstdio>

#include "core/programmer_wiring.h"
#include "ports/sim_port.h"

namespace {

// The SocketLatch bits that are socket lines (all but writeMode).
constexpr uint8_t kSocketLines = static_cast<uint8_t>(~SocketBit::WriteMode);

std::string Hex2(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

std::string Microseconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f us", static_cast<double>(ns) / 1000.0);
  return text;
}

// The pattern of a table for a size code; a size with no pattern matches nothing.
bool PatternFor(const SocketPatternTable& table, int sizeCode, uint8_t& pattern) {
  if (sizeCode < kFirstSizeCode || sizeCode > kLastSizeCode) return false;
  pattern = table[static_cast<size_t>(sizeCode - kFirstSizeCode)];
  return true;
}

}  // namespace

std::string SimPort::ChipName() const {
  return SimChipSizeName(static_cast<int32_t>(image_.size()));
}

void SimPort::Violation(std::string_view what) { Violation(what, DeviceAddress()); }

// Records one violation at a device address; the same one straight again is not
// counted twice (the two status reads of one byte, the pulses of one byte's retries).
void SimPort::Violation(std::string_view what, int32_t at) {
  if (emergency_) return;
  char address[16];
  std::snprintf(address, sizeof address, " at %06x", static_cast<unsigned>(at));
  std::string line = std::string(what) + address;
  if (line == lastViolation_) return;
  lastViolation_ = line;
  ++violationCount_;
  if (violations_.size() < kSimListedViolations) violations_.push_back(line);
  if (sink_) sink_(line);
}

// A read with the program pattern and the programming voltage off is a read-back
// only when the data latch has taken the byte since the socket was last written.
bool SimPort::ReadBackWithoutVpp() const {
  return !(SignalLatch() & SignalBit::VppEnable) && dataSinceSocket_;
}

// A status read is a device read: the programmer on, write mode off, the program line
// high, data lines driven, and the socket holding the read pattern (or the program
// pattern while the programming voltage is on, or for a read-back without it).
void SimPort::CheckDeviceRead() {
  if (!ProgrammerEnabled()) {
    Violation("device read with the programmer disabled");
    return;
  }
  if (SocketLatch() & SocketBit::WriteMode) Violation("device read with write mode on");
  if (!(SignalLatch() & SignalBit::ProgramLine)) Violation("device read with the program line low");
  if (lines_.control & ControlBit::DataLinesInput) Violation("device read with control bit 5 set");
  uint8_t socket = SocketLatch() & kSocketLines;
  uint8_t read = 0;
  uint8_t program = 0;
  bool known = PatternFor(kReadSocketPatterns, sizeCode_, read) &&
               PatternFor(kProgramSocketPatterns, sizeCode_, program);
  const bool programRead = (SignalLatch() & SignalBit::VppEnable) || ReadBackWithoutVpp();
  if (known && (socket == read || (socket == program && programRead))) return;
  Violation("device read with socket lines " + Hex2(socket) + " (" + ChipName() +
            " read pattern " + Hex2(read) + ")");
}

// The checks at the start of a pulse; false when the pulse cannot program.
bool SimPort::CheckPulseStart() {
  bool programs = true;
  uint8_t socket = SocketLatch() & kSocketLines;
  uint8_t program = 0;
  if (!PatternFor(kProgramSocketPatterns, sizeCode_, program) || socket != program) {
    Violation("pulse with socket lines " + Hex2(socket) + " (" + ChipName() +
              " program pattern " + Hex2(program) + ")");
    programs = false;
  }
  bool sixVolts = !(SignalLatch() & SignalBit::VccSelect);
  if ((vccVolts_ == 6 && !sixVolts) || (vccVolts_ == 5 && sixVolts)) {
    Violation(std::string("pulse at ") + (sixVolts ? "6" : "5") + " V on a chip that programs at " +
              std::to_string(vccVolts_) + " V,");
    programs = false;
  }
  if (nowNs_ - settingChangedNs_ < kSimMinSettleNs) {
    Violation("settle wait of " + Microseconds(nowNs_ - settingChangedNs_) +
              " before a pulse, shorter than 4.75 us,");
  }
  return programs;
}

void SimPort::StartPulse() {
  EnsureSized();
  pulseArmed_ = true;
  pulseAddress_ = DeviceAddress();
  pulseData_ = DataLatch();
  pulseStartNs_ = nowNs_;
  pulseSpoilt_ = !CheckPulseStart();
}

// programLine rises on a pulse that kept its conditions: it programs only when it was
// long enough and broke no rule at its start.
void SimPort::EndPulse() {
  pulseArmed_ = false;
  int64_t width = nowNs_ - pulseStartNs_;
  if (width < kSimMinPulseNs) {
    Violation("pulse of " + Microseconds(width) + ", shorter than 95 us,");
  } else if (!pulseSpoilt_) {
    ApplyPulse();
  }
  settleAfterDue_ = true;
  pulseEndNs_ = nowNs_;
}

// Something a pulse depends on changes (supply, programming voltage, socket, enable,
// data latch, address): the first change after a pulse must wait the settle time.
void SimPort::NoteSettingChange() {
  if (settleAfterDue_) {
    settleAfterDue_ = false;
    if (nowNs_ - pulseEndNs_ < kSimMinSettleNs) {
      Violation("settle wait of " + Microseconds(nowNs_ - pulseEndNs_) +
                " after a pulse, shorter than 4.75 us,");
    }
  }
  settingChangedNs_ = nowNs_;
}

// After socket lines 0..3 change, the port is left alone for 50 ms; the accesses that
// only finish the socket clock pulse do not count.
void SimPort::CheckSocketSettle(bool completesClock) {
  if (!socketSettling_ || completesClock) return;
  socketSettling_ = false;
  int64_t waited = nowNs_ - socketChangedNs_;
  if (waited < kSimSocketSettleNs) {
    Violation("port accessed " + Microseconds(waited) +
              " after socket lines 0..3 changed, within 50 ms,");
  }
}

// After a change of the programmer's enable, the port is left alone for 50 ms.
void SimPort::CheckEnableSettle() {
  if (!enableSettling_) return;
  enableSettling_ = false;
  int64_t waited = nowNs_ - enableChangedNs_;
  if (waited < kSimEnableSettleNs) {
    Violation("port accessed " + Microseconds(waited) +
              " after the programmer's enable changed, within 50 ms,");
  }
}

// The programming voltage belongs to an enabled programmer only.
void SimPort::CheckVppWithoutEnable() {
  if ((SignalLatch() & SignalBit::VppEnable) && !ProgrammerEnabled()) {
    Violation("programming voltage on with the programmer disabled");
  }
}

namespace {

// Appends text to a fixed buffer, cutting it at the buffer's end; no allocation, so
// it serves the emergency path too.
struct FixedText {
  char* out;
  size_t size;
  size_t length = 0;
  void Add(std::string_view text) {
    for (char c : text) {
      if (length + 1 < size) out[length++] = c;
    }
  }
  void AddHex2(uint8_t value) {
    const char digits[] = "0123456789abcdef";
    const char text[2] = {digits[value >> 4], digits[value & 0x0F]};
    Add(std::string_view(text, 2));
  }
  void AddHex6(uint32_t value) {
    for (int shift = 16; shift >= 0; shift -= 8) AddHex2(static_cast<uint8_t>(value >> shift));
  }
};

constexpr std::string_view kNotIdle = "program ended with the programmer not idle (";

}  // namespace

// What is not idle, as "signal latch 01, write mode on, ..."; 0 when all is idle.
size_t SimPort::DescribeNotIdle(char* out, size_t size) const {
  FixedText text{out, size};
  auto part = [&](std::string_view what) {
    if (text.length > 0) text.Add(", ");
    text.Add(what);
  };
  if (SignalLatch() != kIdleSignalLatch) {
    part("signal latch ");
    text.AddHex2(SignalLatch());
  }
  if (SocketLatch() & SocketBit::WriteMode) part("write mode on");
  if (SocketLatch() & 0x01) part("socket line 0 on");
  if (DataLatch() != 0) {
    part("data latch ");
    text.AddHex2(DataLatch());
  }
  if (ProgrammerEnabled()) part("programmer enabled");
  return text.length;
}

void SimPort::CheckProgramEnd() {
  if (!portWritten_) return;
  char wrong[128];
  const size_t length = DescribeNotIdle(wrong, sizeof wrong);
  if (length > 0) Violation(std::string(kNotIdle) + std::string(wrong, length) + ")");
}

// The same check after the emergency idle, counted and passed to the emergency sink
// with nothing allocated (the list, which allocates, does not get it). Should the
// program go on (the idle written after a failed port access), the rules hold again
// from here, and the settle waits the idle skipped by design are not owed.
void SimPort::EmergencyIdleWritten() {
  emergency_ = false;
  socketSettling_ = false;
  enableSettling_ = false;
  char wrong[128];
  const size_t length = DescribeNotIdle(wrong, sizeof wrong);
  if (!portWritten_ || length == 0) return;
  char line[256];
  FixedText text{line, sizeof line};
  text.Add(kNotIdle);
  text.Add(std::string_view(wrong, length));
  text.Add(") at ");
  text.AddHex6(static_cast<uint32_t>(DeviceAddress()));
  ++violationCount_;
  if (emergencySink_) emergencySink_(std::string_view(line, text.length));
}
