// velkor_ppdev_stand_in: a FUSE file system of one file that answers the ioctls of
// Linux's ppdev driver, so that the programs' ppdev backend runs unchanged against the
// simulated programmer. Mounted on a file (a private /dev/parport0), it answers one
// request at a time. The chip and its rules come from the same VELKOR_SIM_* settings
// as VELKOR_PORT=sim takes, and VELKOR_TRACE records the register accesses that reach
// the port. Time passes for the simulator as it passes here: before each access the
// stand-in credits it with the real time since the last one. A write() is taken and
// counted. When unmounted it writes one line of what the programmer and the port were
// left holding to STATE_FILE; its violations count the simulator's and the stand-in's
// own (a claim that clocked a latch, a close without PPRELEASE). The port's lines last
// as long as the stand-in, across the opens of one program run after another. Its own
// settings:
//   VELKOR_STAND_IN_HOLDER=lp      another driver is registered on the port
//   VELKOR_STAND_IN_READBACK=0     the data lines are not driven (PPRDATA reads ff)
//   VELKOR_STAND_IN_ACCESS_US=N    each register access takes N microseconds more
//   VELKOR_STAND_IN_FAIL_AT=N      the port's Nth register access fails once (EIO), as
//                                  an access does when the port goes away for a moment
//   velkor_ppdev_stand_in STATE_FILE MOUNTPOINT
#define FUSE_USE_VERSION 35

#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "linux/linux_clock.h"
#include "ports/port_settings.h"
#include "testing/failing_port.h"
#include "testing/ppdev_stand_in.h"
#include "platform/tone.h"

namespace {

class SilentTone : public Tone {
 public:
  void StartTone(int hertz) override { (void)hertz; }
  void StopTone() override {}
};

struct Server {
  MonotonicClock clock;
  SilentTone tone;
  PortSetup setup;
  std::unique_ptr<PpdevStandIn> port;
  uint64_t lastAccessNs = 0;
  int accessUs = 0;            // VELKOR_STAND_IN_ACCESS_US
  long long bytesWritten = 0;  // by write(): on a real port, strobed onto the data lines
};

Server& TheServer() { return *static_cast<Server*>(fuse_get_context()->private_data); }

// The simulator's time catches up with the real time since the last access.
void CreditElapsedTime(Server& server) {
  if (server.accessUs > 0) usleep(static_cast<useconds_t>(server.accessUs));
  const uint64_t now = MonotonicNs();
  if (server.lastAccessNs != 0) {
    server.setup.sim->NoteWaitNs(static_cast<int64_t>(now - server.lastAccessNs));
  }
  server.lastAccessNs = now;
}

int GetAttributes(const char* path, struct stat* attributes, fuse_file_info* file) {
  (void)file;
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  *attributes = {};
  attributes->st_mode = S_IFREG | 0660;
  attributes->st_nlink = 1;
  return 0;
}

int OpenFile(const char* path, fuse_file_info* file) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  file->fh = TheServer().port->Open();
  file->direct_io = 1;
  file->nonseekable = 1;
  return 0;
}

int ReleaseFile(const char* path, fuse_file_info* file) {
  (void)path;
  TheServer().port->Close(file->fh);
  return 0;
}

int Control(const char* path, unsigned int command, void* argument, fuse_file_info* file,
            unsigned int flags, void* data) {
  (void)path;
  (void)argument;
  (void)flags;
  return TheServer().port->Ioctl(file->fh, command, data, data);
}

// A write() to the port: ppdev would send the bytes as a compatibility-mode transfer,
// pulsing STROBE, the socket latch's clock, for each. Taken and counted, as the port
// would take them; no program of ours may ever do it.
int WriteFile(const char* path, const char* bytes, size_t size, off_t offset,
              fuse_file_info* file) {
  (void)path;
  (void)bytes;
  (void)offset;
  (void)file;
  TheServer().bytesWritten += static_cast<long long>(size);
  return static_cast<int>(size);
}

// The line the journeys read back: who holds the port and what the programmer holds.
void WriteState(const Server& server, const char* stateFile) {
  std::FILE* out = std::fopen(stateFile, "w");
  if (out == nullptr) return;
  const SimPort& sim = *server.setup.sim;
  std::fprintf(out, "files %d claimed %d signal %02x socket %02x data %02x enable %s "
               "pulses %lld violations %lld written %lld\n",
               server.port->OpenFiles(), server.port->Claimed() ? 1 : 0, sim.SignalLatch(),
               sim.SocketLatch(), sim.DataLatch(), sim.ProgrammerEnabled() ? "on" : "off",
               static_cast<long long>(sim.PulsesGiven()),
               static_cast<long long>(sim.ViolationCount() +
                                      static_cast<int64_t>(server.port->Violations().size())),
               server.bytesWritten);
  std::fclose(out);
}

// The simulator as VELKOR_PORT=sim builds it from the same settings.
bool BuildPort(Server& server) {
  EnvironmentLookup own = ProcessEnvironment();
  EnvironmentLookup environment = [own](const std::string& name) -> std::optional<std::string> {
    if (name == "VELKOR_PORT") return "sim";
    return own(name);
  };
  SimSettings settings;
  std::string error;
  if (ReadSimSettings(environment, settings, error)) {
    server.setup = CreatePortFromEnvironment(server.clock, server.tone, environment);
    error = server.setup.error;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "velkor_ppdev_stand_in: %s\n", error.c_str());
    return false;
  }
  if (const std::optional<std::string> failAt = own("VELKOR_STAND_IN_FAIL_AT")) {
    server.setup.port = std::make_unique<FailingPort>(std::move(server.setup.port),
                                                      std::stoll(*failAt), EIO,
                                                      FailingPort::Span::Once);
  }
  server.port = std::make_unique<PpdevStandIn>(*server.setup.port, settings.base,
                                               [&server] { CreditElapsedTime(server); });
  if (own("VELKOR_STAND_IN_HOLDER").value_or("") != "") server.port->RegisterOtherDriver();
  if (own("VELKOR_STAND_IN_READBACK").value_or("1") == "0") server.port->DriveDataLines(false);
  server.accessUs = std::atoi(own("VELKOR_STAND_IN_ACCESS_US").value_or("0").c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velkor_ppdev_stand_in STATE_FILE MOUNTPOINT\n");
    return 2;
  }
  // The file system may change directory; the state file is where the caller meant it.
  const std::string stateFile = std::filesystem::absolute(argv[1]).string();
  Server server;
  if (!BuildPort(server)) return 2;
  fuse_operations operations{};
  operations.getattr = GetAttributes;
  operations.open = OpenFile;
  operations.release = ReleaseFile;
  operations.ioctl = Control;
  operations.write = WriteFile;
  // In the foreground, one request at a time, on the mount point given.
  char foreground[] = "-f";
  char singleThread[] = "-s";
  char* fuseArguments[] = {argv[0], foreground, singleThread, argv[2], nullptr};
  const int status = fuse_main(4, fuseArguments, &operations, &server);
  WriteState(server, stateFile.c_str());
  ReportSimViolations(server.setup, stderr, "velkor_ppdev_stand_in");
  for (const std::string& line : server.port->Violations()) {
    std::fprintf(stderr, "velkor_ppdev_stand_in: ! %s\n", line.c_str());
  }
  return status;
}
