// The trace wrappers: the line format, pass-through to the wrapped services, buffering.
#include "ports/trace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hardware/programmer_port.h"
#include "hardware/timing.h"
#include "testing/recording_port.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"
#include "screen/screen_primitives.h"

namespace {

// Gives each test a file named after the process id and the test, and reads it back from disk, so
// a test sees what the sink has written out and not what it still buffers.
class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("velkor_trace_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    // Opening appends by default, so a file left behind under the same name would put its lines
    // before this test's.
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string Contents() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::shared_ptr<TraceSink> OpenSink() {
    std::string error;
    auto sink = TraceSink::Open(path_, error);
    EXPECT_NE(sink, nullptr) << error;
    return sink;
  }
  std::string path_;
};

TEST_F(TraceFile, WritesOneLinePerEventAndPassesEachOn) {
  auto recording = std::make_unique<RecordingPort>();
  // The reference is taken before the move: the pointer changes hands, the object stays where it
  // is and lives as long as the TracePort that owns it.
  RecordingPort& inner = *recording;
  // Two status reads make one device byte: with bit 7 arriving inverted, c0 gives the low digit 4
  // and 00 the high digit 8, hence 0x84 below.
  inner.QueueStatus({0xC0, 0x00});
  auto sink = OpenSink();
  TestPlatform platform(nullptr, std::make_unique<TracePort>(std::move(recording), sink));
  TraceTone tone(platform.tone, sink);
  Context ctx = platform.ctx;
  Context traced{ctx.state, ctx.console, ctx.keyboard, ctx.clock, ctx.ticks,
                 tone,      ctx.memory,  ctx.files,    ctx.port, ctx.signals, ctx.questions};
  platform.state.portBase = 0x278;
  platform.state.pulseLoopCount = 99;
  SetProgrammerEnable(traced, true);
  EXPECT_EQ(ReadDeviceByte(traced), 0x84);
  PulseDelay(traced);
  Beep(traced);
  platform.port.reset();  // the tone still holds the file; flush it by hand
  ASSERT_TRUE(sink->Flush());

  // Each control write follows a read of the register. Enabling clears bit 3, so 0c becomes 04;
  // then a data write and bit 1 going 06, 04, 06 select each half of the byte before its status
  // read.
  std::string expected =
      "r 27a 0c\nw 27a 04\nms 50\n"
      "w 278 04\nr 27a 04\nw 27a 06\nr 27a 06\nw 27a 04\nr 27a 04\nw 27a 06\nr 279 c0\n"
      "w 278 00\nr 27a 06\nw 27a 06\nr 27a 06\nw 27a 04\nr 27a 04\nw 27a 06\nr 279 00\n"
      "loop 84\n"
      "us 100.000\n"  // the virtual clock spends no time in the loop
      "beep\n";
  EXPECT_EQ(Contents(), expected);
  EXPECT_EQ(platform.tone.beeps, 1);
}

TEST_F(TraceFile, TheInnerPortSeesWhatTheTraceShows) {
  auto recording = std::make_unique<RecordingPort>();
  RecordingPort& inner = *recording;
  TracePort port(std::move(recording), OpenSink());
  port.WriteData(0x3BC, 0x81);
  port.WriteControl(0x3BC, 0x0E);
  port.ReadControl(0x3BC);
  port.ReadStatus(0x3BC);
  port.WaitMs(2);
  port.NoteBusyLoop(5);
  ASSERT_TRUE(port.Flush());
  // The recording logs in the same format, so the two compare as text; the literal below pins that
  // format, as a change made to both would pass here. Status is at base + 1, control at base + 2.
  EXPECT_EQ(Contents(), inner.Log());
  EXPECT_EQ(Contents(), "w 3bc 81\nw 3be 0e\nr 3be 0e\nr 3bd 78\nms 2\nloop 5\n");
}

TEST_F(TraceFile, BuffersUntilFlushedAndAppendsToWhatIsThere) {
  std::ofstream(path_) << "earlier\n";
  auto sink = OpenSink();
  sink->Register('w', 0x378, 0x0A);
  EXPECT_EQ(Contents(), "earlier\n");
  EXPECT_TRUE(sink->Flush());
  EXPECT_EQ(Contents(), "earlier\nw 378 0a\n");
}

TEST_F(TraceFile, FlushesOnItsOwnWhenTheBufferIsLarge) {
  auto sink = OpenSink();
  for (int i = 0; i < 20000; ++i) sink->Count("ms", 50);
  EXPECT_FALSE(Contents().empty());
  // Dropping the last reference writes out the rest. The exact size, 20000 lines of 6 bytes ("ms
  // 50" and its newline), shows that no line was lost, doubled or joined.
  sink.reset();
  EXPECT_EQ(Contents().size(), 20000u * 6);
}

TEST_F(TraceFile, JoinsWaitsThatFollowOneAnotherAndWritesTopUpsInMicroseconds) {
  auto recording = std::make_unique<RecordingPort>();
  RecordingPort& inner = *recording;
  TracePort port(std::move(recording), OpenSink());
  port.NoteLoopCalibration(0.45678);
  // The four waits join into one line, 99 + 99 + 99 + 5 = 302. The data write ends that run, so
  // the 50 ms after it get a line of their own.
  for (int ms : {99, 99, 99, 5}) port.WaitMs(ms);
  port.WriteData(0x378, 0x01);
  port.WaitMs(50);
  port.NoteBusyLoop(7);
  // Nanoseconds are written as microseconds with three decimals, 2345 as 2.345, one line for each,
  // zero included.
  for (int64_t ns : {2345, 100000, 7, 0, 123456789}) port.NoteWaitNs(ns);
  port.WaitMs(2);
  ASSERT_TRUE(port.Flush());
  EXPECT_EQ(Contents(),
            "loop-ns 0.4568\nms 302\nw 378 01\nms 50\nloop 7\n"
            "us 2.345\nus 100.000\nus 0.007\nus 0.000\nus 123456.789\nms 2\n");
  EXPECT_EQ(inner.Values(PortEvent::Kind::WaitMs), (std::vector<int32_t>{99, 99, 99, 5, 50, 2}));
}

TEST_F(TraceFile, DuringAnOperationWritesOnlyBetweenBytes) {
  TracePort port(std::make_unique<RecordingPort>(), OpenSink());
  port.NoteOperation(OperationPoint::Start);
  // This is 160000 bytes, more than the 120000 after which a sink has written on its own outside
  // an operation, yet nothing may reach the file before the next point between bytes.
  for (int i = 0; i < 20000; ++i) port.NoteBusyLoop(50);
  EXPECT_TRUE(Contents().empty());
  port.NoteOperation(OperationPoint::BetweenBytes);
  EXPECT_EQ(Contents().size(), 20000u * 8);
  for (int i = 0; i < 10; ++i) port.NoteBusyLoop(50);
  port.NoteOperation(OperationPoint::BetweenBytes);  // little buffered: kept for later
  EXPECT_EQ(Contents().size(), 20000u * 8);
  port.NoteOperation(OperationPoint::End);
  for (int i = 0; i < 20000; ++i) port.NoteBusyLoop(50);
  EXPECT_GT(Contents().size(), 20000u * 8);  // outside an operation it writes on its own
}

TEST(TraceSink, AnUnopenableFileIsReported) {
  std::string error;
  EXPECT_EQ(TraceSink::Open("/nonexistent/dir/trace.txt", error), nullptr);
  // A backward search from position 0 can match only at the start; the system's reason after the
  // prefix is left open.
  EXPECT_EQ(error.rfind("VELKOR_TRACE: /nonexistent/dir/trace.txt: ", 0), 0u) << error;
}

// A FIFO (with no reader, which would hold up a blocking open), a socket and a directory
// are refused at once with what they are; a character device is taken.
TEST(TraceSink, RefusesFifosSocketsAndDirectoriesButTakesCharacterDevices) {
  TempDirectory dir;
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.Path() + "/socket";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    const char* refusal;  // nullptr: taken
  };
  const Case cases[] = {
      {fifo, "is a FIFO"},
      {socketPath, "is a socket"},
      {dir.Path(), "is a directory"},
      {"/dev/null", nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    auto sink = TraceSink::Open(c.path, error);
    if (c.refusal == nullptr) {
      ASSERT_NE(sink, nullptr) << c.path << ": " << error;
      sink->Line("beep");
      EXPECT_TRUE(sink->Flush()) << c.path;
    } else {
      EXPECT_EQ(sink, nullptr) << c.path;
      EXPECT_EQ(error, "VELKOR_TRACE: " + c.path + ": " + c.refusal + " (give a file)");
    }
  }
  close(listener);
}

// The emergency path writes what was buffered, then its own lines straight away, in the
// format of the others.
TEST_F(TraceFile, EmergencyLinesFollowTheBufferedOnes) {
  auto sink = OpenSink();
  sink->Register('w', 0x378, 0x41);
  // The first emergency write has to bring out the buffered line before its own, or the file would
  // show the writes in the wrong order. No flush follows, and the sink is still open when the file
  // is read.
  sink->EmergencyRegister('w', 0x37a, 0x0e);
  sink->EmergencyRegister('w', 0x378, 0x81);
  EXPECT_EQ(Contents(), "w 378 41\nw 37a 0e\nw 378 81\n");
}

}  // namespace

namespace {

// A trace on a device that is always full: every write out fails, and the first
// failure's reason is kept for the end of the run.
TEST(TraceSinkWrites, AFailedWriteOutIsKeptForTheEnd) {
  std::string error;
  std::shared_ptr<TraceSink> sink = TraceSink::Open("/dev/full", error);
  ASSERT_NE(sink, nullptr) << error;
  EXPECT_EQ(sink->WriteError(), 0);
  // /dev/full opens normally and fails writes with ENOSPC, so the error shows up at the flush and
  // not at the open or here.
  sink->Line("beep");
  EXPECT_FALSE(sink->Flush());
  EXPECT_EQ(sink->WriteError(), ENOSPC);
  EXPECT_TRUE(sink->Flush());  // nothing left to write: the lines are lost, not kept
  // A later flush that succeeds does not clear the error kept from the first.
  EXPECT_EQ(sink->WriteError(), ENOSPC);
}

}  // namespace
