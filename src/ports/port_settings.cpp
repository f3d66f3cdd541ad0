// Reading the port settings from the environment and building the port from them.
#include "ports/port_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ports/trace.h"
#include "ports/vcd_trace.h"

namespace {

// The real tone, passed through untouched when there is no trace.
class PlainTone : public Tone {
 public:
  // Keeps only a reference, so PortSetup can own a Tone while the real one stays with the caller.
  explicit PlainTone(Tone& inner) : inner_(inner) {}
  void StartTone(int hertz) override { inner_.StartTone(hertz); }
  void StopTone() override { inner_.StopTone(); }
  // Has to be forwarded: the base class answers true, and a caller would then wait out the length
  // of a tone nobody hears.
  bool Sounds() const override { return inner_.Sounds(); }

 private:
  Tone& inner_;
};

// A set, non-empty value.
std::optional<std::string> Setting(const EnvironmentLookup& environment, const char* name) {
  std::optional<std::string> value = environment(name);
  // An empty value counts as unset, so VELKOR_PORT="" falls back to parport just as a missing
  // variable does.
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Builds lines such as VELKOR_SIM_VCC: "7" is not 5 or 6.
std::string Bad(const char* name, const std::string& value, const std::string& why) {
  return std::string(name) + ": \"" + value + "\" " + why;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits with an optional 0x, at most limit.
bool ParseHexValue(std::string text, uint32_t limit, uint32_t& value) {
  // A bare "0x" is too short to lose its prefix, so it fails below at the x instead of passing as
  // an empty number.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
  // Eight hex digits fill 32 bits, so the 64-bit result cannot overflow before it is held against
  // limit. Leading zeros count towards the eight. On failure value keeps what it had.
  if (text.empty() || text.size() > 8) return false;
  uint64_t result = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    result = result * 16 + static_cast<uint64_t>(digit);
  }
  if (result > limit) return false;
  value = static_cast<uint32_t>(result);
  return true;
}

// A chip size in KiB ("64K", "64k", "64KiB") or in Kbit ("512Kbit"), as the T screen
// gives a type's size.
bool ParseSize(const std::string& text, int32_t& bytes) {
  const size_t digits = text.find_first_not_of("0123456789");
  // Refuses text without a number (0) or without a unit (npos). At most six digits reach
  // std::stoll, so it cannot throw for range.
  if (digits == 0 || digits == std::string::npos || digits > 6) return false;
  const std::string unit = text.substr(digits);
  const int64_t number = std::stoll(text.substr(0, digits));
  int64_t size = 0;
  // "64K" gives 64 * 1024 = 65536 bytes, and "512Kbit" gives 512 * 1024 / 8, the same 65536. An
  // unknown unit leaves size at 0 for IsSimChipSize to judge.
  if (unit == "K" || unit == "k" || unit == "KiB") size = number * 1024;
  if (unit == "Kbit") size = number * 1024 / 8;
  if (!IsSimChipSize(size)) return false;
  bytes = static_cast<int32_t>(size);
  return true;
}

bool ParsePulses(const std::string& text, int& pulses) {
  // Six digits keep the number within 999999, which std::atoi can hold. "0" gets through to the
  // last line and is refused there, after pulses has been written.
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  pulses = std::atoi(text.c_str());
  return pulses >= 1;
}

// A comma-separated list of hex device addresses.
bool ParseCellList(const std::string& text, std::vector<int32_t>& cells) {
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    // On the last item the count is npos, which takes the rest of the text. An empty item, as in
    // "10,,20" or after a trailing comma, makes ParseHexValue fail and the whole list with it.
    std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    uint32_t address = 0;
    // The limit is the largest int32_t, so the cast below cannot turn an address negative.
    // Addresses read before a bad one stay in cells.
    if (!ParseHexValue(item, 0x7FFFFFFF, address)) return false;
    cells.push_back(static_cast<int32_t>(address));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// A trace file named FILE.vcd (in any case) is written as a waveform.
bool IsWaveformName(const std::string& path) {
  constexpr std::string_view kExtension = ".vcd";
  // A file named just ".vcd" has no name before the extension and is traced as text.
  if (path.size() <= kExtension.size()) return false;
  const std::string_view end = std::string_view(path).substr(path.size() - kExtension.size());
  for (size_t i = 0; i < kExtension.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != kExtension[i]) return false;
  }
  return true;
}

// The port wrapped in the waveform trace; the simulator's findings become its events.
void TraceAsWaveform(PortSetup& setup, std::unique_ptr<PortIo> port, Clock& clock,
                     Tone& realTone, std::shared_ptr<TraceSink> sink) {
  auto traced = std::make_unique<VcdPort>(std::move(port), std::move(sink), clock);
  if (setup.sim) {
    // The simulator lives inside the port that the VcdPort now owns, so a plain pointer serves as
    // long as the two go together. Moving the unique_ptr into setup.port does not move the object.
    // The violation's text is dropped, since the waveform marks only the event.
    VcdPort* waveform = traced.get();
    setup.sim->SetViolationSink([waveform](std::string_view) { waveform->Violation(); });
  }
  setup.port = std::move(traced);
  setup.tone = std::make_unique<PlainTone>(realTone);
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    // The lookup reads the environment at each call and copies the value, because getenv's storage
    // may change later.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// Stops at the first bad setting, with the earlier ones already stored, so settings is not for use
// after false. A variable that is not set leaves its field as the caller passed it.
bool ReadSimSettings(const EnvironmentLookup& environment, SimSettings& settings,
                     std::string& error) {
  if (auto size = Setting(environment, "VELKOR_SIM_SIZE"); size) {
    // "1M", "2M", "4M" are the bit sizes the chips are sold by, not bytes.
    if (*size == "1M" || *size == "2M" || *size == "4M") {
      error = "VELKOR_SIM_SIZE is in KiB (512K is the largest chip)";
      return false;
    }
    if (!ParseSize(*size, settings.chipBytes)) {
      error = Bad("VELKOR_SIM_SIZE", *size, "is not one of 8K 16K 32K 64K 128K 256K 512K");
      return false;
    }
    // Tells an explicit size from the default, even when both are the same number.
    settings.sizeGiven = true;
  }
  if (auto pulses = Setting(environment, "VELKOR_SIM_PULSES"); pulses) {
    if (!ParsePulses(*pulses, settings.pulsesToProgram)) {
      error = Bad("VELKOR_SIM_PULSES", *pulses, "is not a number of pulses from 1 to 999999");
      return false;
    }
  }
  if (auto bad = Setting(environment, "VELKOR_SIM_BAD"); bad) {
    if (!ParseCellList(*bad, settings.badCells)) {
      error = Bad("VELKOR_SIM_BAD", *bad, "is not a list of hex addresses (ADDR,ADDR...)");
      return false;
    }
  }
  if (auto weak = Setting(environment, "VELKOR_SIM_WEAK"); weak) {
    if (!ParseCellList(*weak, settings.weakCells)) {
      error = Bad("VELKOR_SIM_WEAK", *weak, "is not a list of hex addresses (ADDR,ADDR...)");
      return false;
    }
  }
  if (auto base = Setting(environment, "VELKOR_SIM_BASE"); base) {
    uint32_t value = 0;
    if (!ParseHexValue(*base, 0xFFFF, value)) {
      error = Bad("VELKOR_SIM_BASE", *base, "is not a hex port address (e.g. 378)");
      return false;
    }
    // The 0xFFFF limit above makes this cast lossless.
    settings.base = static_cast<uint16_t>(value);
  }
  if (auto vcc = Setting(environment, "VELKOR_SIM_VCC"); vcc) {
    if (*vcc != "5" && *vcc != "6") {
      error = Bad("VELKOR_SIM_VCC", *vcc, "is not 5 or 6");
      return false;
    }
    settings.vccVolts = *vcc == "6" ? 6 : 5;
  }
  if (auto strict = Setting(environment, "VELKOR_SIM_STRICT"); strict) {
    if (*strict != "0" && *strict != "1") {
      error = Bad("VELKOR_SIM_STRICT", *strict, "is not 0 or 1");
      return false;
    }
    settings.strict = *strict == "1";
  }
  if (auto start = Setting(environment, "VELKOR_SIM_START"); start) {
    uint32_t value = 0;
    if (!ParseHexValue(*start, 0x0F, value)) {
      error = Bad("VELKOR_SIM_START", *start, "is not a control register level 0..F (0C, 0B)");
      return false;
    }
    settings.startControl = static_cast<uint8_t>(value);
  }
  if (auto chip = Setting(environment, "VELKOR_SIM_CHIP"); chip) settings.chipFile = *chip;
  return true;
}

std::vector<NamedFile> PortFiles(const EnvironmentLookup& environment) {
  std::vector<NamedFile> files;
  if (auto trace = Setting(environment, "VELKOR_TRACE"); trace) {
    files.push_back({"VELKOR_TRACE", *trace});
  }
  // An unset VELKOR_PORT means parport in CreatePortFromEnvironment, so here too it must not count
  // as simulated; a chip file named then is never opened.
  const bool simulated = Setting(environment, "VELKOR_PORT").value_or("") == "sim";
  if (auto chip = Setting(environment, "VELKOR_SIM_CHIP"); chip && simulated) {
    files.push_back({"VELKOR_SIM_CHIP", *chip});
  }
  return files;
}

// How many violations the end-of-run report lists; the count gives the rest.
constexpr size_t kReportedViolations = 10;

int64_t ReportSimViolations(const PortSetup& setup, std::FILE* out, const char* program) {
  if (!setup.sim) return 0;
  // Runs before the count is read, so that a violation found at the end is counted and listed too.
  setup.sim->CheckProgramEnd();
  if (setup.sim->ViolationCount() == 0) return 0;
  const int64_t count = setup.sim->ViolationCount();
  const std::vector<std::string>& kept = setup.sim->Violations();
  // A chip of another size than the type is the usual cause: say so, and how to mend it.
  const std::string mismatch = setup.sim->SizeMismatchLine();
  for (size_t start = 0; start < mismatch.size();) {
    // The last line may lack a newline: find gives npos, min turns it into the size, and start
    // then passes the end. An empty mismatch prints nothing.
    const size_t end = std::min(mismatch.find('\n', start), mismatch.size());
    std::fprintf(out, "%s: %s\n", program, mismatch.substr(start, end - start).c_str());
    start = end + 1;
  }
  std::fprintf(out, "%s: the simulated programmer saw %lld violation%s of the hardware's rules:\n",
               program, static_cast<long long>(count), count == 1 ? "" : "s");
  // The rest is taken from count, not from the kept lines, which may be fewer. With 25 violations
  // and ten or more kept, ten are listed and "15 more" follows.
  const size_t listed = std::min(kept.size(), kReportedViolations);
  for (size_t i = 0; i < listed; ++i) std::fprintf(out, "%s: ! %s\n", program, kept[i].c_str());
  if (count > static_cast<int64_t>(listed)) {
    std::fprintf(out, "%s: ! ... and %lld more (VELKOR_TRACE=FILE records every one)\n", program,
                 static_cast<long long>(count - static_cast<int64_t>(listed)));
  }
  return count;
}

int64_t ReportSimViolations(const PortSetup& setup, std::string& text, const char* program) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  // Without a memory stream the report goes to stderr and text is left as it was.
  if (stream == nullptr) return ReportSimViolations(setup, stderr, program);
  const int64_t count = ReportSimViolations(setup, stream, program);
  // Closing flushes the stream and settles buffer and size, so it must come before the copy; the
  // buffer is then the caller's to free.
  std::fclose(stream);
  text.assign(buffer, size);
  std::free(buffer);
  return count;
}

std::string TraceFailure(const PortSetup& setup) {
  // The record is shared, so it can still be read once the sink is gone; it is null when no trace
  // was opened.
  if (!setup.traceWriteError || *setup.traceWriteError == 0) return {};
  return "VELKOR_TRACE: " + setup.tracePath + ": " + std::strerror(*setup.traceWriteError);
}

// Failures return early with error set and port still null, so callers test error before they use
// port or tone.
PortSetup CreatePortFromEnvironment(Clock& clock, Tone& realTone,
                                    const EnvironmentLookup& environment,
                                    const PpdevPaths& ppdevPaths) {
  PortSetup setup;
  std::string kind = Setting(environment, "VELKOR_PORT").value_or("parport");
  std::unique_ptr<PortIo> port;
  if (kind == "parport") {
    auto ppdev = std::make_unique<PpdevPort>(clock, ppdevPaths);
    // The plain pointer is taken before ownership moves on; it stays valid while setup.port lives,
    // also under a trace wrapper.
    setup.ppdev = ppdev.get();
    port = std::move(ppdev);
    setup.realTime = true;
  } else if (kind == "sim") {
    setup.realTime = Setting(environment, "VELKOR_RT").value_or("") == "1";
    SimSettings settings;
    if (!ReadSimSettings(environment, settings, setup.error)) return setup;
    std::unique_ptr<SimPort> sim = CreateSimPort(clock, settings, setup.error);
    if (!sim) return setup;
    setup.sim = sim.get();
    setup.strict = settings.strict;
    port = std::move(sim);
  } else {
    setup.error = Bad("VELKOR_PORT", kind, "is not parport or sim");
    return setup;
  }
  if (auto trace = Setting(environment, "VELKOR_TRACE"); trace) {
    const bool waveform = IsWaveformName(*trace);
    // A waveform replaces the file, while a text trace is added to its end.
    std::shared_ptr<TraceSink> sink = TraceSink::Open(
        *trace, setup.error, waveform ? TraceFileMode::Replace : TraceFileMode::Append);
    if (!sink) return setup;
    setup.tracePath = *trace;
    setup.traceWriteError = sink->WriteErrorRecord();
    if (waveform) {
      TraceAsWaveform(setup, std::move(port), clock, realTone, std::move(sink));
      return setup;
    }
    if (setup.sim) {
      // The callback holds its own share of the sink, so the trace file stays open until the
      // simulator inside the port is destroyed as well.
      setup.sim->SetViolationSink([sink](std::string_view line) {
        sink->Line("! " + std::string(line));
      });
      // Passes the mark and the line separately, so that no string is built on this path, unlike
      // the ordinary one above.
      setup.sim->SetEmergencyViolationSink(
          [sink](std::string_view line) { sink->EmergencyLine("! ", line); });
    }
    // The sink is copied here, not moved, because the tone below writes to the same trace.
    setup.port = std::make_unique<TracePort>(std::move(port), sink);
    setup.tone = std::make_unique<TraceTone>(realTone, sink);
  } else {
    setup.port = std::move(port);
    setup.tone = std::make_unique<PlainTone>(realTone);
  }
  return setup;
}
