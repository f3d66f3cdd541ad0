// Reading /proc/sys/dev/parport and /dev, and the causes and remedies drawn from them.
#include "ports/parport_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/hex_string.h"
#include "ports/ppdev_port.h"

namespace {

namespace fs = std::filesystem;

// The longest cause that keeps "Port dc00 not available: CAUSE." under 60 characters.
constexpr size_t kLongestCause = 33;

// N of a "parportN" name, or -1.
int PortNumber(const std::string& name) {
  const std::string prefix = "parport";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 5) return -1;
  if (name.compare(0, prefix.size(), prefix) != 0) return -1;
  int number = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// A decimal number of a /proc file; none for "-1" or anything else.
std::optional<uint32_t> DecimalNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The first line of a small /proc file, or an empty string.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// base-addr holds base and base_hi, tab-separated, in decimal; base_hi is -1 when the
// port has no second register range.
void ReadBases(const fs::path& entry, ParportFacts& port) {
  std::istringstream in(FirstLine(entry / "base-addr"));
  std::string base;
  std::string baseHi;
  in >> base >> baseHi;
  port.base = DecimalNumber(base);
  port.baseHi = DecimalNumber(baseHi);
}

// The devices registered on the port: the entries of devices/ but its "active" file.
std::vector<std::string> ReadDrivers(const fs::path& entry) {
  std::vector<std::string> drivers;
  std::error_code error;
  for (const auto& device : fs::directory_iterator(entry / "devices", error)) {
    const std::string name = device.path().filename().string();
    if (name != "active") drivers.push_back(name);
  }
  std::sort(drivers.begin(), drivers.end());
  return drivers;
}

// Whether this user may open the device file: 0, or open's errno. ppdev's open only
// sets up the file; it neither registers nor claims the port.
int OpenError(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

ParportFacts ReadPort(const fs::path& entry, int number, const PpdevPaths& paths) {
  ParportFacts port;
  port.number = number;
  ReadBases(entry, port);
  port.modes = FirstLine(entry / "modes");
  port.drivers = ReadDrivers(entry);
  port.device = paths.devRoot + "/parport" + std::to_string(number);
  std::error_code error;
  port.deviceFile = fs::exists(port.device, error);
  port.openError = port.deviceFile ? OpenError(port.device) : ENOENT;
  return port;
}

// A driver's name without its unit number: "lp" for "lp0".
std::string DriverName(const std::string& registered) {
  size_t end = registered.size();
  while (end > 0 && (std::isdigit(static_cast<unsigned char>(registered[end - 1])) ||
                     registered[end - 1] == '.')) {
    --end;
  }
  return end == 0 ? registered : registered.substr(0, end);
}

// The first driver on the port that is not a ppdev file; empty when there is none.
std::string OtherDriver(const ParportFacts& port) {
  for (const std::string& driver : port.drivers) {
    if (DriverName(driver) != "ppdev") return DriverName(driver);
  }
  return "";
}

PortDiagnosis Fault(PortFault fault, const ParportFacts* port, std::string cause,
                    std::string remedy = "") {
  return PortDiagnosis{fault, port ? port->device : std::string(), std::move(cause),
                       std::move(remedy)};
}

// "this machine's port is at dc00", or as many of its ports' bases as fit.
std::string OtherBasesCause(const std::vector<ParportFacts>& ports) {
  std::vector<uint32_t> bases;
  for (const ParportFacts& port : ports) {
    if (port.base && *port.base != 0 && *port.base <= 0xFFFF) bases.push_back(*port.base);
  }
  std::sort(bases.begin(), bases.end());
  bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
  if (bases.empty()) return "this machine's port has no base";
  if (bases.size() == 1) {
    return "this machine's port is at " + PortBaseText(static_cast<uint16_t>(bases[0]));
  }
  std::string cause = "its ports are at";
  for (size_t i = 0; i < bases.size(); ++i) {
    const std::string next = (i == 0 ? " " : ", ") + PortBaseText(static_cast<uint16_t>(bases[i]));
    if (cause.size() + next.size() + 5 > kLongestCause && i + 1 < bases.size()) {
      return cause + ", ...";
    }
    cause += next;
  }
  return cause;
}

// The port of a choice by device name, or by base (the lowest numbered one).
const ParportFacts* ChosenPort(const std::vector<ParportFacts>& ports, const PortChoice& choice) {
  for (const ParportFacts& port : ports) {
    if (choice.device.empty() ? port.base == choice.base : port.device == choice.device) {
      return &port;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<ParportFacts> ReadParportFacts(const PpdevPaths& paths) {
  std::vector<ParportFacts> ports;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(paths.procRoot, error)) {
    const int number = PortNumber(entry.path().filename().string());
    if (number >= 0) ports.push_back(ReadPort(entry.path(), number, paths));
  }
  std::sort(ports.begin(), ports.end(),
            [](const ParportFacts& a, const ParportFacts& b) { return a.number < b.number; });
  return ports;
}

std::string ParportDeviceName(const PpdevPaths& paths, const std::string& value) {
  const std::string prefix = "/dev/";
  std::string name = value;
  if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
  if (PortNumber(name) < 0) return "";
  return paths.devRoot + "/" + name;
}

PortDiagnosis DiagnosePort(const std::vector<ParportFacts>& ports, const PortChoice& choice) {
  const ParportFacts* port = ChosenPort(ports, choice);
  if (ports.empty()) {
    return Fault(PortFault::NoParallelPort, nullptr, "this machine has no parallel port",
                 "(an on-board or PCIe card's port needs parport_pc: sudo modprobe parport_pc)");
  }
  if (port == nullptr && choice.device.empty()) {
    return Fault(PortFault::NoPortAtBase, nullptr, OtherBasesCause(ports),
                 "(velkor-batch ports lists them)");
  }
  if (port == nullptr) {
    return Fault(PortFault::NoSuchDevice, nullptr, "no such port",
                 "(velkor-batch ports lists them)");
  }
  if (!port->deviceFile) {
    return Fault(PortFault::PpdevNotLoaded, port, "load ppdev (sudo modprobe ppdev)");
  }
  if (port->openError != 0) return DiagnoseFailure(*port, port->openError, false);
  return Fault(PortFault::None, port, "");
}

PortDiagnosis DiagnoseFailure(const ParportFacts& port, int error, bool claiming) {
  switch (error) {
    case EACCES:
    case EPERM:
      return Fault(PortFault::PermissionDenied, &port, "permission denied (group lp)",
                   "(sudo usermod -aG lp $USER, then log in again)");
    case ENOENT:
    case ENODEV:
      return Fault(PortFault::PpdevNotLoaded, &port, "load ppdev (sudo modprobe ppdev)");
    default:
      break;
  }
  // An exclusive claim fails with ENXIO while any other device is registered on the
  // port: the printer driver, or another program's ppdev file.
  if (claiming && error == ENXIO) {
    const std::string driver = OtherDriver(port);
    if (!driver.empty()) {
      return Fault(PortFault::HeldByDriver, &port, "held by " + driver,
                   "sudo modprobe -r " + driver);
    }
    return Fault(PortFault::HeldByProgram, &port, "busy (another program holds it)");
  }
  return Fault(PortFault::OpenFailed, &port,
               std::string(claiming ? "cannot claim it: " : "cannot open it: ") +
                   std::strerror(error));
}

PortDiagnosis DiagnoseHolders(const ParportFacts& port) {
  if (port.drivers.empty()) return Fault(PortFault::None, &port, "");
  return DiagnoseFailure(port, ENXIO, true);
}

bool ProcMachinePorts::ReadBackData(uint8_t& value) {
  return port_ != nullptr && port_->ReadData(value);
}

std::vector<uint16_t> ProcMachinePorts::PortBases() {
  std::vector<uint16_t> bases;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(paths_.procRoot, error)) {
    if (PortNumber(entry.path().filename().string()) < 0) continue;
    ParportFacts port;
    ReadBases(entry.path(), port);
    if (port.base && *port.base <= 0xFFFF) bases.push_back(static_cast<uint16_t>(*port.base));
  }
  return bases;
}
