// The program's own output under a quit: all of it while no quit came; after one, a
// write that would block is dropped instead of holding the process, and a short text
// that can go at once still goes.
#include "linux/quit_bounded_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/temp_directory.h"

namespace {

bool quitCame = false;
bool NoQuit() { return !quitCame; }

// A pipe, its write end filled up to the last byte it holds.
struct FullPipe {
  FullPipe() {
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    while (write(ends[1], "x", 1) > 0) {
    }
    fcntl(ends[1], F_SETFL, flags);  // blocking again, as standard error is
  }
  ~FullPipe() {
    close(ends[0]);
    close(ends[1]);
  }
  int ends[2] = {-1, -1};
};

TEST(QuitBoundedOutput, WritesEverythingWhileNoQuitCame) {
  quitCame = false;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  QuitBoundedOutput output(NoQuit);
  const QuitBoundedOutput::Result result = output.Write(ends[1], "outcome\n");
  close(ends[1]);
  EXPECT_EQ(result.error, 0);
  EXPECT_FALSE(result.dropped);
  char readBack[16] = {};
  EXPECT_EQ(read(ends[0], readBack, sizeof readBack), 8);
  EXPECT_EQ(std::string(readBack), "outcome\n");
  close(ends[0]);
}

TEST(QuitBoundedOutput, AfterAQuitAWriteThatWouldBlockIsDropped) {
  quitCame = true;
  FullPipe pipe;
  QuitBoundedOutput output(NoQuit);
  // Twice: the second text comes after the grace, and is dropped at once.
  for (int i = 0; i < 2; ++i) {
    const QuitBoundedOutput::Result result = output.Write(pipe.ends[1], std::string(100000, 'y'));
    EXPECT_EQ(result.error, 0);
    EXPECT_TRUE(result.dropped);
  }
}

TEST(QuitBoundedOutput, AfterTheGraceAShortLineToAFileStillGoes) {
  quitCame = true;
  TempDirectory dir;
  FullPipe pipe;
  const int file = open(dir.PathOf("out.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  QuitBoundedOutput output(NoQuit);
  EXPECT_TRUE(output.Write(pipe.ends[1], "listing\n").dropped);  // uses up the grace
  const QuitBoundedOutput::Result result = output.Write(file, "outcome\n");
  close(file);
  EXPECT_FALSE(result.dropped);
  EXPECT_EQ(dir.ReadFile("out.txt"), "outcome\n");
}

TEST(QuitBoundedOutput, AFailedWriteGivesItsError) {
  quitCame = false;
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  QuitBoundedOutput output(NoQuit);
  EXPECT_EQ(output.Write(full, "outcome\n").error, ENOSPC);
  close(full);
}

}  // namespace
