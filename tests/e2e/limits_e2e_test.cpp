// The program against the limits a user's system sets: a file-size limit during a save
// (the write fails and is reported, the old file stays, the program goes on), and
// settings files far larger than their four lines, read in bounded memory, and a data
// file of 100 GiB whose size is asked, never read through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"

namespace {

using namespace journey;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr rlim_t kFileSizeLimit = 16 * 1024;
// Far less than the settings files below, far more than the program needs.
constexpr rlim_t kAddressSpaceLimit = 256 * 1024 * 1024;
constexpr off_t kGiB = 1024 * 1024 * 1024;

// The ID check value the main menu shows.
std::string IdCheck(const Scenario& run) { return run.pty->Text(21, 17, 3); }

TEST(FileSizeLimitE2e, ASaveBeyondTheLimitFailsAndKeepsTheOldFile) {
  Scenario run;
  const std::string image = Image(kChipBytes);
  run.dir.WriteFile("chip.bin", std::string(kChipBytes, '\xFF'));
  run.dir.WriteFile("data.bin", image);
  run.dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C512", 16, 1));
  run.dir.WriteFile("CONFIG.VLK", "888\r\n1\r\ndata.bin\r\n0\r\n");
  run.pty = std::make_unique<PtyHarness>();
  run.pty->SetLimit(RLIMIT_FSIZE, kFileSizeLimit);
  ASSERT_TRUE(run.pty->Start(VELKOR_BINARY, {}, run.Environment(), run.dir.Path()));
  ASSERT_TRUE(run.WaitForMessage("File loaded OK.", kStartMs)) << run.Screen();

  run.Type("s");
  ASSERT_TRUE(run.WaitForText("File already exists, Overwrite (Y/N) ?")) << run.Screen();
  ASSERT_TRUE(run.Press("y", "Error writing file.")) << run.Screen();

  EXPECT_TRUE(run.dir.ReadFile("data.bin") == image) << "the old file was not kept";
  EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"CONFIG.VLK", "TYPEFILE.VLK", "chip.bin",
                                                    "data.bin"}));
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_TRUE(run.pty->CursorVisible());
  EXPECT_FALSE(run.pty->AltScreen());
}

// A settings file laid out by write: its text at offset, then a hole up to size.
void WriteSparse(const std::string& path, off_t offset, const std::string& text, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

class HugeConfigE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space";
  }
  // Starts with the address space limited and waits for the main menu.
  bool StartLimited() {
    run.pty = std::make_unique<PtyHarness>();
    run.pty->SetLimit(RLIMIT_AS, kAddressSpaceLimit);
    if (!run.pty->Start(VELKOR_BINARY, {}, run.Environment(), run.dir.Path())) return false;
    return run.pty->WaitUntil(
        [&] { return run.pty->Row(kLastMessageRow).find("Last Message : ") == 4; }, kStartMs);
  }
  Scenario run;
};

TEST_F(HugeConfigE2e, FourShortLinesBeforeAGibibyteHoleAreReadAndNothingBeyond) {
  WriteSparse(run.dir.Path() + "/CONFIG.VLK", 0, "956\r\n0\r\n\r\n1\r\n", kGiB);
  ASSERT_TRUE(StartLimited()) << run.Screen();
  EXPECT_EQ(run.pty->Text(21, 19, 3), "3bc") << run.Screen();
  EXPECT_EQ(IdCheck(run), "ON ") << run.Screen();
  ASSERT_TRUE(run.Quit()) << run.Screen();
  EXPECT_EQ(run.dir.ReadFile("CONFIG.VLK"), "956\r\n0\r\n\r\n1\r\n");
}

TEST_F(HugeConfigE2e, AFirstLineOfAGibibyteIsSkippedAsItIsRead) {
  WriteSparse(run.dir.Path() + "/CONFIG.VLK", kGiB, "\r\n0\r\n\r\n1\r\n", kGiB + 12);
  ASSERT_TRUE(StartLimited()) << run.Screen();
  EXPECT_EQ(run.pty->Text(21, 19, 3), "378") << run.Screen();
  EXPECT_EQ(IdCheck(run), "ON ") << run.Screen();
  ASSERT_TRUE(run.Quit()) << run.Screen();
}

// velkor-batch's check of a sparse 100 GiB file: refused for its size, which is asked of
// the file system; with --ignore-size only the bytes the image takes are read.
TEST(HugeDataFileE2e, ASparseHundredGibibyteFileIsRefusedOrTakenInPart) {
  TempDirectory dir;
  dir.WriteFile("TYPEFILE.VLK", TypeRecord("27C64", 13, 0));
  dir.WriteFile("chip.bin", std::string(8192, '\xFF'));
  WriteSparse(dir.PathOf("huge.bin"), 0, "", 100 * kGiB);
  const std::vector<std::string> environment = {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                                "VELKOR_SIM_SIZE=8K", "VELKOR_SIM_VCC=5"};
  BatchRunResult refused = RunBatchProgram({"--type", "1", "check", "huge.bin"}, environment,
                                           dir.Path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("huge.bin holds 107374182400 bytes; the range 000000-001fff "
                             "takes 8192 (--ignore-size takes the first 8192)"),
            std::string::npos)
      << refused.err;
  BatchRunResult taken = RunBatchProgram({"--type", "1", "--ignore-size", "check", "huge.bin"},
                                         environment, dir.Path());
  EXPECT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_EQ(taken.out, "Device can take the image: 8192 bytes to program.\tlast=001fff\n");
}

}  // namespace
