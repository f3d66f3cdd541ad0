// The machine's parallel ports read from a fixture /proc and /dev tree, the port a base
// or a device name chooses, and the cause and remedy of each refusal.
#include "ports/parport_facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test lays out a small directory tree in SetUp and AddPort, reads it through paths_ with
// ReadParportFacts or ProcMachinePorts, and usually hands the result to DiagnosePort with a chosen
// base or device. Nothing touches real hardware: ordinary files and directories stand in for the
// kernel's entries and the device nodes. Ports must be added before the facts are read, since a
// test works on the snapshot it took. The later tests without the fixture pass error codes and
// names straight to the functions, so they need no tree.
class ParportTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel processes out of each
    // other's trees.
    root_ = fs::temp_directory_path() /
            ("velkor_parport_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    paths_ = {(root_ / "proc").string(), (root_ / "dev").string()};
    fs::create_directories(root_ / "proc");
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A port as the kernel lists it; drivers become entries of its devices/.
  void AddPort(int number, const std::string& baseAddr, const std::string& modes,
               std::vector<std::string> drivers = {}, bool withDevice = true) {
    const fs::path dir = root_ / "proc" / ("parport" + std::to_string(number));
    fs::create_directories(dir / "devices");
    std::ofstream(dir / "base-addr") << baseAddr;
    std::ofstream(dir / "modes") << modes << "\n";
    // A plain file among the driver directories: the reader must not take it for a driver, or a
    // port with no drivers would seem held.
    std::ofstream(dir / "devices" / "active") << "none\n";
    for (const std::string& driver : drivers) fs::create_directories(dir / "devices" / driver);
    // An empty regular file is enough, because opening it succeeds. Without it the open fails with
    // ENOENT, as for a listed port that has no device node.
    if (withDevice) std::ofstream(root_ / "dev" / ("parport" + std::to_string(number)));
  }
  std::string Device(int number) const {
    return paths_.devRoot + "/parport" + std::to_string(number);
  }

  fs::path root_;
  PpdevPaths paths_;
};

TEST_F(ParportTree, ReadsEachPortsFacts) {
  // Port 1 is created before port 0, yet the results are expected by number. The addresses are
  // decimal text: 56320 is 0xDC00 and 56328 is 0xDC08.
  AddPort(1, "56320\t56328\n", "PCSPP,TRISTATE,EPP", {"lp", "ppdev1"});
  AddPort(0, "888\t-1\n", "PCSPP,TRISTATE,COMPAT,ECP", {}, false);
  // A directory beside the ports that is not one itself; the count of two below proves it is
  // skipped.
  fs::create_directories(root_ / "proc" / "default");
  const std::vector<ParportFacts> ports = ReadParportFacts(paths_);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].number, 0);
  EXPECT_EQ(ports[0].base, 0x378u);
  // A second address of -1 means there is none, so it becomes an empty optional and not a huge
  // number.
  EXPECT_EQ(ports[0].baseHi, std::nullopt);
  EXPECT_EQ(ports[0].modes, "PCSPP,TRISTATE,COMPAT,ECP");
  EXPECT_TRUE(ports[0].drivers.empty());
  EXPECT_FALSE(ports[0].deviceFile);
  EXPECT_EQ(ports[0].openError, ENOENT);
  EXPECT_EQ(ports[1].base, 0xDC00u);
  EXPECT_EQ(ports[1].baseHi, 0xDC08u);
  EXPECT_EQ(ports[1].drivers, (std::vector<std::string>{"lp", "ppdev1"}));
  EXPECT_EQ(ports[1].device, Device(1));
  EXPECT_TRUE(ports[1].deviceFile);
  EXPECT_EQ(ports[1].openError, 0);
}

TEST_F(ParportTree, TheMachinesBases) {
  AddPort(0, "888\t-1\n", "PCSPP");
  AddPort(1, "53264\t53272\n", "PCSPP");
  AddPort(2, "0\t0\n", "PCSPP");
  AddPort(3, "garbage\n", "PCSPP");
  ProcMachinePorts machine(paths_);
  std::vector<uint16_t> bases = machine.PortBases();
  // Sorting keeps the order of the bases out of the test. A base of 0 is kept, while the port
  // whose address is not a number is dropped.
  std::sort(bases.begin(), bases.end());
  EXPECT_EQ(bases, (std::vector<uint16_t>{0, 0x378, 0xD010}));
}

// An empty device name in the choice selects by base; a filled one takes precedence over the base.
struct ChoiceCase {
  const char* name;
  PortChoice choice;
  PortFault fault;
  std::string cause;
  std::string remedy;
};

TEST_F(ParportTree, TheChoiceAndWhyItCannotBeUsed) {
  AddPort(0, "888\t-1\n", "PCSPP", {}, false);
  AddPort(1, "56320\t56328\n", "PCSPP");
  AddPort(2, "0\t0\n", "PCSPP");
  const std::vector<ParportFacts> ports = ReadParportFacts(paths_);
  // Port 2 has base 0, so the list of bases in a cause leaves it out and only its device name can
  // choose it. That case also carries base 0x378, whose port 0 has no device, so a result without
  // a fault shows that the name decided.
  const ChoiceCase cases[] = {
      {"listed without its device", {0x378, ""}, PortFault::PpdevNotLoaded,
       "load ppdev (sudo modprobe ppdev)", ""},
      {"a card by base", {0xDC00, ""}, PortFault::None, "", ""},
      {"a base no port has", {0x278, ""}, PortFault::NoPortAtBase,
       "its ports are at 378, dc00", "(velkor-batch ports lists them)"},
      {"a base-0 port by device", {0x378, Device(2)}, PortFault::None, "", ""},
      {"a device the kernel does not list", {0x378, Device(7)}, PortFault::NoSuchDevice,
       "no such port", "(velkor-batch ports lists them)"},
  };
  for (const ChoiceCase& c : cases) {
    const PortDiagnosis d = DiagnosePort(ports, c.choice);
    EXPECT_EQ(d.fault, c.fault) << c.name;
    EXPECT_EQ(d.cause, c.cause) << c.name;
    EXPECT_EQ(d.remedy, c.remedy) << c.name;
  }
  EXPECT_EQ(DiagnosePort(ports, {0xDC00, ""}).device, Device(1));
}

TEST_F(ParportTree, OnePortElsewhereIsNamed) {
  AddPort(0, "56320\t56328\n", "PCSPP");
  const PortDiagnosis d = DiagnosePort(ReadParportFacts(paths_), {0x378, ""});
  EXPECT_EQ(d.cause, "this machine's port is at dc00");
  // "Port 378 not available: " and the full stop around it stay under 60 characters.
  EXPECT_LT(24 + d.cause.size() + 1, 60u);
}

TEST_F(ParportTree, ManyPortsElsewhereFitTheMessage) {
  // Bases d000 to d700. Naming all eight would take 63 characters, and 63 + 25 + 1 = 89 breaks the
  // limit, so the list has to be cut; the cause may have at most 33.
  for (int i = 0; i < 8; ++i) AddPort(i, std::to_string(0xD000 + 0x100 * i) + "\t-1\n", "SPP");
  const PortDiagnosis d = DiagnosePort(ReadParportFacts(paths_), {0x378, ""});
  EXPECT_EQ(d.cause.rfind("its ports are at d000, d100", 0), 0u) << d.cause;
  EXPECT_LT(25 + d.cause.size() + 1, 60u) << d.cause;
}

TEST_F(ParportTree, NoPortAtAll) {
  const PortDiagnosis d = DiagnosePort(ReadParportFacts(paths_), {0x378, ""});
  EXPECT_EQ(d.fault, PortFault::NoParallelPort);
  EXPECT_EQ(d.cause, "this machine has no parallel port");
  // A missing directory gives the same answer as an empty one, not an exception.
  const PortDiagnosis none =
      DiagnosePort(ReadParportFacts({(root_ / "none").string(), paths_.devRoot}), {0x378, ""});
  EXPECT_EQ(none.fault, PortFault::NoParallelPort);
}

TEST_F(ParportTree, AnUnopenableDeviceIsPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
  AddPort(0, "888\n", "PCSPP");
  // With no permission bits the file still exists but cannot be opened, which separates this fault
  // from a missing device. TearDown can still delete it, since that depends on the directory's
  // permissions.
  chmod(Device(0).c_str(), 0);
  const PortDiagnosis d = DiagnosePort(ReadParportFacts(paths_), {0x378, ""});
  EXPECT_EQ(d.fault, PortFault::PermissionDenied);
  EXPECT_EQ(d.cause, "permission denied (group lp)");
}

struct FailureCase {
  int error;
  bool claiming;
  std::vector<std::string> drivers;
  PortFault fault;
  std::string cause;
  std::string remedy;
};

TEST(DiagnoseFailure, NamesTheCauseAndTheRemedy) {
  // For a failed claim the drivers decide who holds the port. Entries of ppdev are passed over,
  // and a trailing number is dropped: ppdev0 and lp0 give "held by lp", so the remedy names a
  // module that modprobe knows. With only ppdev entries, or none, another program is the holder.
  const FailureCase cases[] = {
      {EACCES, false, {}, PortFault::PermissionDenied, "permission denied (group lp)",
       "(sudo usermod -aG lp $USER, then log in again)"},
      {EPERM, false, {}, PortFault::PermissionDenied, "permission denied (group lp)",
       "(sudo usermod -aG lp $USER, then log in again)"},
      {ENODEV, false, {}, PortFault::PpdevNotLoaded, "load ppdev (sudo modprobe ppdev)", ""},
      {ENXIO, true, {"lp"}, PortFault::HeldByDriver, "held by lp", "sudo modprobe -r lp"},
      {ENXIO, true, {"ppdev0", "lp0"}, PortFault::HeldByDriver, "held by lp",
       "sudo modprobe -r lp"},
      {ENXIO, true, {"ppdev1"}, PortFault::HeldByProgram, "busy (another program holds it)", ""},
      {ENXIO, true, {}, PortFault::HeldByProgram, "busy (another program holds it)", ""},
  };
  for (const FailureCase& c : cases) {
    ParportFacts port;
    port.drivers = c.drivers;
    const PortDiagnosis d = DiagnoseFailure(port, c.error, c.claiming);
    EXPECT_EQ(d.fault, c.fault) << c.cause;
    EXPECT_EQ(d.cause, c.cause);
    EXPECT_EQ(d.remedy, c.remedy);
  }
  // Only the start is compared for an error without a case of its own, which leaves the text after
  // it free.
  EXPECT_EQ(DiagnoseFailure(ParportFacts{}, EIO, false).cause.rfind("cannot open it: ", 0), 0u);
}

TEST(ParportDeviceName, TakesEitherForm) {
  const PpdevPaths paths{"/proc/sys/dev/parport", "/dev"};
  EXPECT_EQ(ParportDeviceName(paths, "/dev/parport1"), "/dev/parport1");
  EXPECT_EQ(ParportDeviceName(paths, "parport12"), "/dev/parport12");
  EXPECT_EQ(ParportDeviceName(paths, "lp0"), "");
  EXPECT_EQ(ParportDeviceName(paths, "/dev/parport"), "");
  // The /dev/ prefix is replaced by the configured device root, so a full name also works in a
  // fixture tree. An empty result above marks a name that is not parport followed by a number.
  EXPECT_EQ(ParportDeviceName({"p", "/tmp/x/dev"}, "/dev/parport0"), "/tmp/x/dev/parport0");
}

}  // namespace
