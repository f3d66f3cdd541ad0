// The ppdev backend without a real port: finding the device by base address in a
// stand-in /proc tree, by the device named, and the reasons a port cannot be used.
#include "ports/ppdev_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "testing/test_platform.h"

namespace {

// The parallel-port backend runs against a temporary directory tree in place of the system's proc
// and dev trees. AddPort lists a port there, with or without a device file, and the tests then ask
// for a base address and compare the reason given. The device files are ordinary empty files, so
// the furthest a port gets is a failed claim. That leaves lookup, the remembered control value and
// the diagnosis to be tested without hardware.
class PpdevTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("velkor_ppdev_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    paths_.procRoot = (root_ / "proc").string();
    paths_.devRoot = (root_ / "dev").string();
    std::filesystem::create_directories(root_ / "proc" / "default");
    std::filesystem::create_directories(root_ / "dev");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The address text is written as given and is read as decimal, while callers ask in hex: "888"
  // is 0x378. Passing false for withDevice leaves the port listed but without its device file.
  void AddPort(int number, const std::string& baseAddr, bool withDevice = true) {
    auto dir = root_ / "proc" / ("parport" + std::to_string(number));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "base-addr") << baseAddr;
    if (withDevice) std::ofstream(root_ / "dev" / ("parport" + std::to_string(number)));
  }
  std::string Device(int number) const {
    return paths_.devRoot + "/parport" + std::to_string(number);
  }

  std::filesystem::path root_;
  PpdevPaths paths_;
  VirtualClock clock_;
};

TEST_F(PpdevTree, FindsTheDeviceWhoseBaseAddressMatches) {
  // Only the first number on the line counts; a tab and a second number, or nothing, may follow.
  // In hex these are 0x378, 0x278 and 0x3BC, and a base that matches none gives an empty string.
  AddPort(0, "888\t1912\n");
  AddPort(1, "632\t-1\n");
  AddPort(2, "956\n");
  EXPECT_EQ(FindParportDevice(paths_, 0x378), Device(0));
  EXPECT_EQ(FindParportDevice(paths_, 0x278), Device(1));
  EXPECT_EQ(FindParportDevice(paths_, 0x3BC), Device(2));
  EXPECT_EQ(FindParportDevice(paths_, 0x2BC), "");
}

TEST_F(PpdevTree, IgnoresEntriesThatAreNoPorts) {
  // The address would match, but the directory is not named as a numbered port, so it is passed
  // over.
  std::ofstream(root_ / "proc" / "default" / "base-addr") << "888\n";
  AddPort(3, "garbage\n");
  EXPECT_EQ(FindParportDevice(paths_, 0x378), "");
  // A missing proc tree is treated like an empty one: no device, and no exception.
  PpdevPaths missing{(root_ / "none").string(), paths_.devRoot};
  EXPECT_EQ(FindParportDevice(missing, 0x378), "");
}

TEST_F(PpdevTree, AMissingPortDoesNothingAndSaysSo) {
  AddPort(0, "632\t-1\n");
  PpdevPort port(clock_, paths_);
  port.WriteData(0x378, 0x55);
  port.WriteControl(0x378, 0x0E);
  // Without a device, status reads as 0x78, and control gives back the last value written.
  EXPECT_EQ(port.ReadStatus(0x378).value, 0x78);
  EXPECT_EQ(port.ReadControl(0x378).value, 0x0E);
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  // The port listed at decimal 632 is reported in hex, so the user can see which base to choose.
  EXPECT_EQ(reason, "this machine's port is at 278");
}

// The emergency writes use only the descriptor already open: a port never reached is
// neither looked for nor opened, and the control value stays the one last known.
TEST_F(PpdevTree, AnEmergencyOpensNoPortThatWasNeverReached) {
  AddPort(0, "888\n");
  PpdevPort port(clock_, paths_);
  port.EmergencyWrite(0x378, 2, 0x0E);
  port.EmergencyWrite(0x378, 0, 0x55);
  // 0x0C is the control value held before any ordinary write; the emergency writes above leave it
  // alone.
  EXPECT_EQ(port.EmergencyControl(0x378), 0x0C);
  port.WriteControl(0x378, 0x04);  // the device file is no port: nothing is claimed
  port.EmergencyWrite(0x378, 2, 0x0C);
  // The ordinary write is remembered even though nothing could be claimed, and the emergency write
  // of 0x0C does not replace it.
  EXPECT_EQ(port.EmergencyControl(0x378), 0x04);
}

TEST_F(PpdevTree, AListedPortWithoutItsDeviceAsksForPpdev) {
  AddPort(0, "888\n", false);
  PpdevPort port(clock_, paths_);
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  EXPECT_EQ(reason, "load ppdev (sudo modprobe ppdev)");
  EXPECT_EQ(port.Diagnosis().fault, PortFault::PpdevNotLoaded);
}

TEST_F(PpdevTree, AFileThatIsNoPpdevDeviceCannotBeClaimed) {
  AddPort(0, "888\n");
  PpdevPort port(clock_, paths_);
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  // Only the start is compared, because the rest explains why the claim failed.
  EXPECT_EQ(reason.rfind("cannot claim it: ", 0), 0u) << reason;
}

TEST_F(PpdevTree, AnUnreadableDeviceIsPermissionDenied) {
  // Root is not bound by file modes, so the open would succeed and another reason would come back.
  if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
  AddPort(0, "888\n");
  chmod(Device(0).c_str(), 0);
  PpdevPort port(clock_, paths_);
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  EXPECT_EQ(reason, "permission denied (group lp)");
}

TEST_F(PpdevTree, AChangedBaseLooksForItsOwnPort) {
  AddPort(1, "632\n", false);
  PpdevPort port(clock_, paths_);
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  EXPECT_EQ(reason, "this machine's port is at 278");
  // An access at another base moves the port there, so the next answer concerns 0x278 and its
  // missing device.
  port.ReadStatus(0x278);
  EXPECT_FALSE(port.Available(0x278, reason));
  EXPECT_EQ(reason, "load ppdev (sudo modprobe ppdev)");
  std::ofstream(root_ / "dev" / "parport1");  // now it is there, but is no ppdev device
  // A failure is not final: the same port object looks again and finds the new file, which changes
  // the reason.
  EXPECT_FALSE(port.Available(0x278, reason));
  EXPECT_EQ(reason.rfind("cannot claim it: ", 0), 0u) << reason;
}

TEST_F(PpdevTree, ANamedDeviceIsUsedWhateverTheBase) {
  // The listed address is 0, which no lookup by base 0x378 would match, so only the device's name
  // can lead here.
  AddPort(0, "0\t0\n", false);
  PpdevPort port(clock_, paths_);
  port.UseDevice(Device(0));
  std::string reason;
  EXPECT_FALSE(port.Available(0x378, reason));
  EXPECT_EQ(reason, "load ppdev (sudo modprobe ppdev)");
  EXPECT_EQ(port.Diagnosis().device, Device(0));
  // Port 4 is neither listed nor present, so loading the module is not suggested, as it was for
  // the listed port 0.
  port.UseDevice(Device(4));
  EXPECT_FALSE(port.Available(0x378, reason));
  EXPECT_EQ(reason, "no such port");
}

TEST(PpdevPort, WaitsThroughItsClock) {
  VirtualClock clock;
  PpdevPort port(clock, PpdevPaths{"/nonexistent/proc", "/nonexistent/dev"});
  // Waiting needs no device, and the virtual clock advances by 50 ms without real time passing.
  port.WaitMs(50);
  EXPECT_EQ(clock.NowMs(), 50u);
}

}  // namespace
