// The whole-buffer reads and writes: short transfers joined, the end of a file, offsets,
// a failing call's error, and a signal that interrupts a blocked write.
#include "linux/whole_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A packet socket hands out one packet per read, so every read but the last is short.
TEST(WholeTransfer, ReadsOnAfterShortReadsUpToTheEndOfTheFile) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
  for (const char* packet : {"ab", "cde", "f"}) {
    ASSERT_EQ(write(pair[1], packet, strlen(packet)), static_cast<ssize_t>(strlen(packet)));
  }
  shutdown(pair[1], SHUT_WR);
  char into[10] = {};
  const TransferResult got = ReadWhole(pair[0], into, sizeof into);
  EXPECT_EQ(got.bytes, 6u);
  EXPECT_EQ(got.error, 0);
  EXPECT_EQ(std::string(into, got.bytes), "abcdef");
  close(pair[0]);
  close(pair[1]);
}

TEST(WholeTransfer, WritesAndReadsAtAnOffsetWithoutMovingThePosition) {
  const int fd = memfd_create("whole-transfer", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const TransferResult written = WriteWholeAt(fd, "hello", 5, 3);
  EXPECT_EQ(written.bytes, 5u);
  EXPECT_EQ(written.error, 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  char into[8] = {};
  const TransferResult read = ReadWholeAt(fd, into, sizeof into, 3);
  EXPECT_EQ(read.bytes, 5u);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(std::string(into, read.bytes), "hello");
  EXPECT_EQ(ReadWholeAt(fd, into, sizeof into, 8).bytes, 0u);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  close(fd);
}

// A pipe that takes no more reports EAGAIN with what it took before it.
TEST(WholeTransfer, AFailedCallEndsWithItsErrorAndWhatWasMovedBeforeIt) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
  const int capacity = fcntl(pipeFds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::vector<char> bytes(static_cast<size_t>(capacity) + 100, 'x');
  const TransferResult written = WriteWhole(pipeFds[1], bytes.data(), bytes.size());
  EXPECT_EQ(written.bytes, static_cast<size_t>(capacity));
  EXPECT_EQ(written.error, EAGAIN);
  close(pipeFds[0]);
  close(pipeFds[1]);

  struct Case {
    const char* name;
    TransferResult (*transfer)(int fd, char* buffer);
  };
  const Case cases[] = {
      {"write", [](int fd, char* b) { return WriteWhole(fd, b, 4); }},
      {"write at", [](int fd, char* b) { return WriteWholeAt(fd, b, 4, 2); }},
      {"read", [](int fd, char* b) { return ReadWhole(fd, b, 4); }},
      {"read at", [](int fd, char* b) { return ReadWholeAt(fd, b, 4, 2); }},
  };
  for (const Case& c : cases) {
    char buffer[4] = {};
    const TransferResult result = c.transfer(-1, buffer);
    EXPECT_EQ(result.bytes, 0u) << c.name;
    EXPECT_EQ(result.error, EBADF) << c.name;
  }
}

std::atomic<int> goOnAsked{0};
bool GoOnCounted() {
  ++goOnAsked;
  return true;
}
bool StopCounted() {
  ++goOnAsked;
  return false;
}
void OnTestSignal(int) {}

// A write blocked on a full pipe while another thread signals this one with a handler
// that does not restart calls: the write goes on when told to (and then ends once the
// pipe is drained), and ends with EINTR when told not to.
TEST(WholeTransfer, GoesOnAfterASignalUnlessToldToStop) {
  struct sigaction action {}, old{};
  action.sa_handler = OnTestSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  struct Case {
    GoOnAfterSignal goOn;
    size_t bytes;
    int error;
  };
  const Case cases[] = {{GoOnCounted, 100, 0}, {StopCounted, 0, EINTR}};
  for (const Case& c : cases) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
    const std::vector<char> fill(static_cast<size_t>(fcntl(pipeFds[1], F_GETPIPE_SZ)), 'f');
    ASSERT_EQ(WriteWhole(pipeFds[1], fill.data(), fill.size()).bytes, fill.size());
    fcntl(pipeFds[1], F_SETFL, 0);
    goOnAsked = 0;
    std::atomic<bool> done{false};
    const pthread_t writer = pthread_self();
    std::thread signaller([&] {
      std::vector<char> drain(fill.size());
      bool drained = false;
      for (int tick = 0; !done; ++tick) {
        if (goOnAsked == 0) pthread_kill(writer, SIGUSR1);
        // Room for the write to end: once it was asked and goes on, or when it has
        // neither asked nor ended after five seconds.
        if (!drained && ((goOnAsked > 0 && c.error == 0) || tick == 5000)) {
          ReadWhole(pipeFds[0], drain.data(), drain.size());
          drained = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const std::vector<char> bytes(100, 'b');
    const TransferResult result = WriteWhole(pipeFds[1], bytes.data(), bytes.size(), c.goOn);
    done = true;
    signaller.join();
    EXPECT_GE(goOnAsked.load(), 1);
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.error, c.error);
    close(pipeFds[0]);
    close(pipeFds[1]);
  }
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
