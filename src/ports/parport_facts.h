// What this machine says of its parallel ports: for each /proc/sys/dev/parport/parportN,
// its base (and base_hi), the modes the kernel found, the drivers registered on it
// (devices/ under its entry) and whether its device file /dev/parportN is there and
// this user may open it. From these facts come the choice of a port for a base or a
// device name and, when none can be used, the cause and the remedy the operator is
// told. Reading the facts opens a device file at most to see that it can be, and then
// closes it: it claims nothing and moves no line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_ports.h"

class PpdevPort;

// Where ppdev's files live; tests point these at a fixture tree.
struct PpdevPaths {
  std::string procRoot = "/proc/sys/dev/parport";
  std::string devRoot = "/dev";
};

// One port as the kernel lists it.
struct ParportFacts {
  int number = 0;                  // N of parportN
  std::optional<uint32_t> base;    // the first number of base-addr; none when unreadable
  std::optional<uint32_t> baseHi;  // the second, when the port has one (not -1)
  std::string modes;               // "PCSPP,TRISTATE,EPP", as the kernel writes it
  std::vector<std::string> drivers;  // registered on it: "lp", "ppdev0", ...
  std::string device;              // devRoot/parportN
  bool deviceFile = false;         // the device file exists
  int openError = 0;               // 0: this user may open it; else open's errno
};

// The machine's ports by number; none when the kernel lists none.
std::vector<ParportFacts> ReadParportFacts(const PpdevPaths& paths);

// How the operator named the port: by base (the panel's, --port) or by device
// (--parport /dev/parportN or parportN).
struct PortChoice {
  uint16_t base = 0x378;
  std::string device;  // empty: by base
};

// The device name a --parport value stands for: /dev/parportN or parportN, both as
// devRoot/parportN. Empty when the value names no parport device.
std::string ParportDeviceName(const PpdevPaths& paths, const std::string& value);

// Why a chosen port cannot be used, as far as the facts tell before a claim, or why a
// claim or open failed.
enum class PortFault {
  None,
  NoParallelPort,     // the kernel lists no port at all
  PpdevNotLoaded,     // the port is listed, its device file is missing
  NoPortAtBase,       // no port at the base; the machine has others
  NoSuchDevice,       // --parport names a device the kernel does not list
  PermissionDenied,   // the device file cannot be opened by this user
  HeldByDriver,       // another driver (lp) is registered on the port
  HeldByProgram,      // another program's ppdev file holds it
  OpenFailed,         // any other error of open or claim
};

struct PortDiagnosis {
  PortFault fault = PortFault::None;
  std::string device;  // the chosen port's device file, when there is one
  std::string cause;   // the screen's few words, ended by a full stop
  std::string remedy;  // velkor-batch's line after it; may be empty
};

// The port the choice names, or why none can be used before it is opened.
PortDiagnosis DiagnosePort(const std::vector<ParportFacts>& ports, const PortChoice& choice);

// Why an open (claiming false) or claim (true) of port failed with error.
PortDiagnosis DiagnoseFailure(const ParportFacts& port, int error, bool claiming);

// Whether another device is registered on the port, which makes ppdev refuse the
// exclusive claim: the cause and remedy as a refused claim would give them, or fault
// None. Told before any claim, as velkor-batch ports tells it.
PortDiagnosis DiagnoseHolders(const ParportFacts& port);

// The bases of the machine's ports, read afresh at each call, and the data register of
// the parallel port in use (none: nothing reads back).
class ProcMachinePorts : public MachinePorts {
 public:
  explicit ProcMachinePorts(PpdevPaths paths = {}, PpdevPort* port = nullptr)
      : paths_(std::move(paths)), port_(port) {}
  std::vector<uint16_t> PortBases() override;
  bool ReadBackData(uint8_t& value) override;

 private:
  PpdevPaths paths_;
  PpdevPort* port_;
};
