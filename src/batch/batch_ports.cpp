// The ports and porttest commands.
#include "batch/batch_ports.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/hex_string.h"
#include "hardware/programmer_port.h"
#include "operations/operation_frame.h"
#include "shell/config_file.h"

namespace {

const std::string kLead = "velkor-batch: ";

// A base of the kernel's, or "-" where it has none (base_hi -1).
std::string BaseText(const std::optional<uint32_t>& base) {
  if (!base) return "-";
  return *base <= 0xFFFF ? PortBaseText(static_cast<uint16_t>(*base)) : HexString(*base, 8);
}

std::string DriversText(const std::vector<std::string>& drivers) {
  if (drivers.empty()) return "-";
  std::string text;
  for (const std::string& driver : drivers) text += (text.empty() ? "" : ",") + driver;
  return text;
}

std::string FileText(const ParportFacts& port) {
  if (!port.deviceFile) return "no-device-file";
  return port.openError == 0 ? "opens" : "cannot-open";
}

// The port's line: tab-separated, each field named.
std::string PortLine(const ParportFacts& port, bool used) {
  return port.device + "\tbase " + BaseText(port.base) + "\tbase_hi " + BaseText(port.baseHi) +
         "\tmodes " + (port.modes.empty() ? "-" : port.modes) + "\tdrivers " +
         DriversText(port.drivers) + "\t" + FileText(port) + (used ? "\tused" : "") + "\n";
}

// What the choice is called in messages: its device, or its base.
std::string ChoiceName(const PortChoice& choice, const BatchOptions& options) {
  return options.parport ? *options.parport : PortBaseText(choice.base);
}

// Microseconds with one decimal.
std::string Microseconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / 1000.0);
  return text;
}

// Seconds (or minutes past two of them) of a duration in nanoseconds.
std::string Duration(double ns) {
  char text[32];
  const double seconds = ns / 1e9;
  if (seconds >= 120) {
    std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

// The register accesses of one byte read (nibble select up and down, two status
// reads, three counter-clock writes) and of one byte programmed with one pulse (its
// latch writes, the read back and the counter), and the pulse with its settle waits.
constexpr double kAccessesPerRead = 22;
constexpr double kAccessesPerProgrammedByte = 40;
constexpr double kPulseAndSettleNs = 110'000;
constexpr double kChipBytes = 512 * 1024;

// What a 512 KiB read and an auto program (blank check, program, compare) would take.
std::string CostLine(int64_t accessNs) {
  const double readNs = kChipBytes * kAccessesPerRead * static_cast<double>(accessNs);
  const double programNs =
      kChipBytes * (kAccessesPerProgrammedByte * static_cast<double>(accessNs) + kPulseAndSettleNs);
  return "register access " + Microseconds(accessNs) + ": a 512 KiB read takes about " +
         Duration(readNs) + ", an auto program of a 0.1 ms type about " +
         Duration(2 * readNs + programNs) + "\n";
}

}  // namespace

PortChoice ChosenPort(Context& ctx, const BatchOptions& options, const PpdevPaths& paths) {
  PortChoice choice;
  const std::optional<ConfigSettings> config = ReadConfig(ctx);
  choice.base = options.port ? *options.port : config ? config->portBase : 0x378;
  if (options.parport) choice.device = ParportDeviceName(paths, *options.parport);
  return choice;
}

int PortsReport(const std::vector<ParportFacts>& ports, const PortChoice& choice,
                BatchOutput& output) {
  PortDiagnosis found = DiagnosePort(ports, choice);
  for (const ParportFacts& port : ports) {
    const bool used = found.fault == PortFault::None && port.device == found.device;
    output.standardOutput += PortLine(port, used);
    if (used) found = DiagnoseHolders(port);
  }
  if (found.fault == PortFault::None) return BatchStatus::kSuccess;
  const std::string name =
      choice.device.empty() ? PortBaseText(choice.base) : choice.device;
  output.standardError += kLead + ("Port " + name + " not available: " + found.cause + ".\n");
  if (!found.remedy.empty()) output.standardError += kLead + found.remedy + "\n";
  output.portUnavailable = true;
  return BatchStatus::kSetUpError;
}

int ListParallelPorts(Context& ctx, const BatchOptions& options, BatchOutput& output) {
  const PpdevPaths paths;
  return PortsReport(ReadParportFacts(paths), ChosenPort(ctx, options, paths), output);
}

int TestPort(Context& ctx, const BatchOptions& options, BatchOutput& output) {
  ProgramState& s = ctx.state;
  const PortChoice choice = ChosenPort(ctx, options, PpdevPaths{});
  s.portBase = choice.base;
  s.portDevice = options.parport.value_or("");
  const std::string name = ChoiceName(choice, options);
  if (!RequirePort(ctx)) {
    output.standardError += kLead + s.lastMessage + "\n";
    output.portUnavailable = true;
    return BatchStatus::kSetUpError;
  }
  uint8_t readBack = 0;
  if (ctx.machinePorts == nullptr || !ctx.machinePorts->ReadBackData(readBack)) {
    output.standardError += kLead + "Port " + name + " cannot read its data register back.\n";
    return BatchStatus::kSetUpError;
  }
  // The data register alone: the latches keep what they hold, the control register
  // stays at the claim's level. The last byte, 0, is the data lines' idle value.
  // A failed write must not pass as a byte that did not read back, nor its time as
  // the port's: the port cannot be used, whatever it drives.
  const auto failed = [&] {
    output.standardError += kLead + PortFailureMessage(s) + "\n";
    return BatchStatus::kPortFailed;
  };
  bool drives = true;
  for (const uint8_t pattern : {uint8_t{0x55}, uint8_t{0xAA}, uint8_t{0xFF}, uint8_t{0x00}}) {
    if (!WriteDataLines(ctx, pattern)) return failed();
    const bool read = ctx.machinePorts->ReadBackData(readBack);
    drives = drives && read && readBack == pattern;
    output.standardOutput += "data " + HexString(pattern, 2) + " read " +
                             (read ? HexString(readBack, 2) : std::string("--")) + "\n";
  }
  const int64_t accessNs = MeasureAccessNs(ctx);
  if (PortFailed(ctx)) return failed();
  output.standardOutput += CostLine(accessNs);
  if (accessNs > kSlowestProgrammingAccessNs) {
    output.standardOutput += "Port " + name + " too slow to program: " +
                             std::to_string(accessNs / 1000) + " us an access.\n";
  }
  if (!drives) {
    output.standardOutput += "Port " + name + " does not drive its data lines: set the port to "
                             "SPP, PS/2 or EPP in the machine's firmware setup.\n";
    return BatchStatus::kDeviceFailed;
  }
  output.standardOutput += "Port " + name + " drives its data lines.\n";
  return BatchStatus::kSuccess;
}
