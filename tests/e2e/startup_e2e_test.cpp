// The program from its entry point on a pseudo-terminal: it starts on the simulated
// programmer in an empty directory, shows the main menu, and Q ends it cleanly; with a
// chip file that another program holds it still starts, and its device commands refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/journey_support.h"
#include "e2e/pty_harness.h"

namespace {

// Longest time allowed to each wait for text or for the exit, in both tests.
constexpr int kTimeoutMs = 5000;

// A fresh directory, removed with everything in it at the end.
class TempDirectory {
 public:
  // mkdtemp replaces the X's inside pattern itself, so the real name exists only after it
  // succeeds. On failure path_ stays empty, and each test asserts on that before using the
  // directory.
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkor-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The error_code overload reports a failed removal through the code instead of throwing
  // filesystem_error out of the destructor.
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(StartupE2e, MainMenuOpensAndQEndsTheProgram) {
  TempDirectory directory;
  ASSERT_FALSE(directory.Path().empty());
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(directory.Path());
  environment.push_back("VELKOR_PORT=sim");
  PtyHarness pty;
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, environment, directory.Path()));
  ASSERT_TRUE(pty.WaitForText("Options", kTimeoutMs)) << pty.ScreenText();

  // Text takes the column, then the row, then a number of cells: the box corner is one cell but
  // three UTF-8 bytes.
  EXPECT_EQ(pty.Text(2, 3, 1), "\xE2\x95\x94") << pty.ScreenText();  // ╔
  EXPECT_EQ(pty.Text(5, 4, 1), "A") << pty.ScreenText();
  EXPECT_EQ(pty.Text(21, 19, 3), "378") << pty.ScreenText();
  EXPECT_FALSE(pty.CursorVisible());

  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kTimeoutMs));
  EXPECT_EQ(pty.ExitCode(), 0);
  EXPECT_TRUE(pty.CursorVisible());
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pty.Row(row), std::string(80, ' ')) << "row " << row;
  }
}

TEST(StartupE2e, AChipFileHeldElsewhereLeavesTheDeviceCommandsRefused) {
  TempDirectory directory;
  ASSERT_FALSE(directory.Path().empty());
  const std::string chip = directory.Path() + "/chip.bin";
  // 8192 bytes of 0xFF make a blank chip of the size that code 13 gives in the type record, 2^13.
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(chip, std::ios::binary) << std::string(8192, '\xFF');
  std::ofstream(directory.Path() + "/TYPEFILE.VLK", std::ios::binary)
      << journey::TypeRecord("27C64", 13, 0);
  // Port 888 is decimal for hexadecimal 378, the form the refusal shows. The empty third line
  // leaves no data file to load.
  std::ofstream(directory.Path() + "/CONFIG.VLK", std::ios::binary) << "888\r\n1\r\n\r\n0\r\n";
  // O_CLOEXEC keeps the started program from inheriting this descriptor, and with it a share in
  // the lock.
  const int held = open(chip.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::vector<std::string> environment = PtyHarness::DefaultEnvironment(directory.Path());
  environment.push_back("VELKOR_PORT=sim");
  environment.push_back("VELKOR_SIM_CHIP=" + chip);
  PtyHarness pty;
  ASSERT_TRUE(pty.Start(VELKOR_BINARY, {}, environment, directory.Path()));
  ASSERT_TRUE(pty.WaitForText("Options", kTimeoutMs)) << pty.ScreenText();
  // Counted before the key is sent, so that bells from starting up do not count as the refusal's.
  const int bells = pty.Bells();
  pty.Send("b");
  EXPECT_TRUE(pty.WaitForText("Port 378 not available: chip file in use by another program.",
                              kTimeoutMs))
      << pty.ScreenText();
  EXPECT_EQ(pty.Bells(), bells + 1);
  pty.Send("q");
  ASSERT_TRUE(pty.WaitForExit(kTimeoutMs));
  EXPECT_EQ(pty.ExitCode(), 0);
  // The lock is held until the program has ended, so it covers the whole run.
  close(held);
}

}  // namespace
