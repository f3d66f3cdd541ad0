// velkor-batch ports over a fixture /proc and /dev tree, and porttest over a recording
// port whose data register reads back, or does not.
#include "batch/batch_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "testing/failing_port.h"
#include "testing/memory_file_system.h"
#include "testing/recording_port.h"
#include "testing/test_platform.h"

namespace {

namespace fs = std::filesystem;

// Builds a small imitation of the kernel's parport entries under a temporary directory, so the
// tests depend on no real port. SetUp makes only the dev directory; the proc side appears as
// AddPort is called.
class PortsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side from sharing, or removing, each
    // other's tree.
    root_ = fs::temp_directory_path() /
            ("velkor_ports_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    paths_ = {(root_ / "proc").string(), (root_ / "dev").string()};
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }
  // baseAddr is written as the kernel shows it, in decimal with a tab between the base and the
  // upper base. Each driver becomes a directory under devices, and withDevice decides whether the
  // port has a file under dev.
  void AddPort(int number, const std::string& baseAddr, std::vector<std::string> drivers,
               bool withDevice) {
    const fs::path dir = root_ / "proc" / ("parport" + std::to_string(number));
    // The directories must exist first, because an ofstream does not create them. Each stream
    // below is a temporary, closed at the end of its statement, so the contents are on disk before
    // anything reads them.
    fs::create_directories(dir / "devices");
    std::ofstream(dir / "base-addr") << baseAddr;
    std::ofstream(dir / "modes") << "PCSPP,TRISTATE\n";
    for (const std::string& driver : drivers) fs::create_directories(dir / "devices" / driver);
    if (withDevice) std::ofstream(root_ / "dev" / ("parport" + std::to_string(number)));
  }
  std::string Dev(int n) const { return paths_.devRoot + "/parport" + std::to_string(n); }

  fs::path root_;
  PpdevPaths paths_;
};

TEST_F(PortsTree, ListsEachPortAndTheOneVelkorUses) {
  // In hexadecimal these are 378 with 778 and no device file, dc00 with dc08 and free, and 278
  // with no upper base, held by lp. Each port thus stands for one state the report must tell
  // apart.
  AddPort(0, "888\t1912\n", {}, false);
  AddPort(1, "56320\t56328\n", {}, true);
  AddPort(2, "632\t-1\n", {"lp"}, true);
  struct Case {
    PortChoice choice;
    int status;
    const char* used;  // the device marked used, held or not; empty: none
    std::string error;
  };
  // A device path wins over the base address: 378 together with parport1's path uses parport1. The
  // port held by lp is still marked used though the status is 2, while a port without a device
  // file, or a base that no port has, marks none.
  const Case cases[] = {
      {{0xDC00, ""}, 0, "parport1", ""},
      {{0x378, Dev(1)}, 0, "parport1", ""},
      {{0x378, ""}, 2, "",
       "velkor-batch: Port 378 not available: load ppdev (sudo modprobe ppdev).\n"},
      {{0x278, ""}, 2, "parport2",
       "velkor-batch: Port 278 not available: held by lp.\nvelkor-batch: sudo modprobe -r lp\n"},
      {{0x3BC, ""}, 2, "",
       "velkor-batch: Port 3bc not available: its ports are at 278, 378, dc00.\n"
       "velkor-batch: (velkor-batch ports lists them)\n"},
  };
  const std::vector<ParportFacts> ports = ReadParportFacts(paths_);
  for (const Case& c : cases) {
    BatchOutput output;
    EXPECT_EQ(PortsReport(ports, c.choice, output), c.status) << c.error;
    EXPECT_EQ(output.standardError, c.error);
    EXPECT_EQ(output.portUnavailable, c.status != 0);
    const std::string& out = output.standardOutput;
    EXPECT_NE(out.find(Dev(0) + "\tbase 378\tbase_hi 778\tmodes PCSPP,TRISTATE\tdrivers -"
                       "\tno-device-file"), std::string::npos) << out;
    EXPECT_NE(out.find(Dev(1) + "\tbase dc00\tbase_hi dc08"), std::string::npos) << out;
    EXPECT_NE(out.find("\tdrivers lp\topens"), std::string::npos) << out;
    // From the mark, the search goes back to the newline before it, or to the start of the text if
    // the port is on the first line. The line found must begin with the expected device path.
    const size_t used = out.find("\tused\n");
    if (*c.used == '\0') {
      EXPECT_EQ(used, std::string::npos) << out;
    } else {
      const size_t line = out.rfind('\n', used);
      EXPECT_EQ(out.substr(line == std::string::npos ? 0 : line + 1).rfind(paths_.devRoot + "/" +
                                                                           c.used, 0), 0u)
          << out;
    }
  }
}

// The data register as a port reads it back: what was last written, or ff where the
// port does not drive its data lines.
class DataReadBack : public MachinePorts {
 public:
  DataReadBack(const RecordingPort& port, bool drives) : port_(port), drives_(drives) {}
  std::vector<uint16_t> PortBases() override { return {}; }
  bool ReadBackData(uint8_t& value) override {
    // Looks at what the recording port has logged so far, so the port given here must be the one
    // TestPort writes to, even when another port wraps it.
    const std::vector<int32_t> written = port_.Values(PortEvent::Kind::WriteData);
    value = drives_ && !written.empty() ? static_cast<uint8_t>(written.back()) : 0xFF;
    // The read itself succeeds even when the lines are not driven; only the value tells the two
    // apart.
    return true;
  }

 private:
  const RecordingPort& port_;
  bool drives_;
};

TEST(PortTest, ReadsEachPatternBackWithoutAClockLine) {
  for (const bool drives : {true, false}) {
    auto recording = std::make_unique<RecordingPort>();
    // Taken before the move, as the platform owns the port afterwards. The platform is declared
    // before readBack and so outlives it.
    RecordingPort& port = *recording;
    TestPlatform t(std::make_unique<MemoryFileSystem>(), std::move(recording));
    t.StartUpState();
    DataReadBack readBack(port, drives);
    t.ctx.machinePorts = &readBack;
    BatchOptions options;
    options.port = 0xDC00;
    BatchOutput output;
    EXPECT_EQ(TestPort(t.ctx, options, output), drives ? 0 : 1);
    const std::string& out = output.standardOutput;
    // The ff pattern reads back as ff on both kinds of port, so the verdict has to come from 55
    // and aa.
    EXPECT_EQ(out.rfind(drives ? "data 55 read 55\ndata aa read aa\ndata ff read ff\n"
                               : "data 55 read ff\ndata aa read ff\ndata ff read ff\n", 0), 0u)
        << out;
    EXPECT_NE(out.find("register access 0.0 us: a 512 KiB read takes about"), std::string::npos)
        << out;
    EXPECT_NE(out.find(drives ? "Port dc00 drives its data lines.\n"
                              : "Port dc00 does not drive its data lines: set the port to SPP, "
                                "PS/2 or EPP in the machine's firmware setup.\n"),
              std::string::npos) << out;
    // The test must never write the control register, and it must leave the data lines at 0, not
    // at the last pattern.
    EXPECT_TRUE(port.Values(PortEvent::Kind::WriteControl).empty());
    EXPECT_EQ(port.Values(PortEvent::Kind::WriteData).back(), 0);
  }
}

TEST(PortTest, APortThatIsNotThereIsStatusTwo) {
  auto recording = std::make_unique<RecordingPort>();
  // Set before the move into the platform. The options are left at their defaults, which is where
  // the 378 in the message comes from.
  recording->missingReason = "this machine has no parallel port";
  TestPlatform t(std::make_unique<MemoryFileSystem>(), std::move(recording));
  t.StartUpState();
  BatchOptions options;
  BatchOutput output;
  EXPECT_EQ(TestPort(t.ctx, options, output), 2);
  EXPECT_EQ(output.standardError,
            "velkor-batch: Port 378 not available: this machine has no parallel port.\n");
  EXPECT_TRUE(output.portUnavailable);
}

// A write that fails, among the patterns or the timed accesses, is the port's failure:
// never a byte that did not read back, nor a time of the port's.
TEST(PortTest, AFailedWriteIsThePortsFailure) {
  for (const int64_t failAt : {1, 4, 5, 20}) {
    auto recording = std::make_unique<RecordingPort>();
    RecordingPort& port = *recording;
    // Only the one access fails and the later ones work again, so the failure has to be remembered
    // to the end of the test. It must give status 2, not the 1 of a port that does not drive its
    // lines.
    auto failing = std::make_unique<FailingPort>(std::move(recording), failAt, EIO,
                                                 FailingPort::Span::Once);
    TestPlatform t(std::make_unique<MemoryFileSystem>(), std::move(failing));
    t.StartUpState();
    DataReadBack readBack(port, true);
    t.ctx.machinePorts = &readBack;
    BatchOptions options;
    options.port = 0xDC00;
    BatchOutput output;
    EXPECT_EQ(TestPort(t.ctx, options, output), 2) << failAt;
    EXPECT_EQ(output.standardError, "velkor-batch: Port dc00 failed: Input/output error.\n")
        << failAt;
    EXPECT_EQ(output.standardOutput.find("drives its data lines"), std::string::npos)
        << output.standardOutput;
    EXPECT_EQ(output.standardOutput.find("register access"), std::string::npos)
        << output.standardOutput;
  }
}

}  // namespace
