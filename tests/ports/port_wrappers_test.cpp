// Every chain of port wrappers the program or its tests build, with a recording port at
// the bottom: each access, emergency call and notice made at the top reaches the bottom
// once, and what the bottom answers comes back up, so no wrapper can drop a call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/trace.h"
#include "ports/vcd_trace.h"
#include "testing/recording_port.h"
#include "testing/test_platform.h"

namespace {

// Each way of stacking port wrappers is paired with each call a port can take, and a recording
// port at the bottom counts what arrives. Two tables drive this: Chains builds a stack over a
// given bottom, and Calls makes one call at the top. The first test checks the way down, by
// counts; the second checks the way up, by values. Each wrapper owns the port below it, so the
// tests keep a plain reference to the bottom, valid only while the top lives.
struct Chain {
  const char* name;
  // Builds the chain over bottom; the trace file is /dev/null.
  std::function<std::unique_ptr<PortIo>(std::unique_ptr<PortIo> bottom, Clock& clock)> build;
};

// Each call opens a separate sink, so two tracing wrappers in one chain do not share one. A failed
// open is reported but does not stop the test.
std::shared_ptr<TraceSink> NullSink() {
  std::string error;
  auto sink = TraceSink::Open("/dev/null", error);
  EXPECT_NE(sink, nullptr) << error;
  return sink;
}

const std::vector<Chain>& Chains() {
  static const std::vector<Chain> chains = {
      {"text trace",
       [](std::unique_ptr<PortIo> bottom, Clock&) -> std::unique_ptr<PortIo> {
         return std::make_unique<TracePort>(std::move(bottom), NullSink());
       }},
      {"waveform trace",
       [](std::unique_ptr<PortIo> bottom, Clock& clock) -> std::unique_ptr<PortIo> {
         return std::make_unique<VcdPort>(std::move(bottom), NullSink(), clock);
       }},
      {"recording port",
       [](std::unique_ptr<PortIo> bottom, Clock&) -> std::unique_ptr<PortIo> {
         return std::make_unique<RecordingPort>(std::move(bottom));
       }},
      {"text trace over waveform trace over recording port",
       [](std::unique_ptr<PortIo> bottom, Clock& clock) -> std::unique_ptr<PortIo> {
         // Built from the inside out: a call at the top passes the text trace, then the waveform
         // trace, then the recording port, before it reaches the bottom.
         auto recording = std::make_unique<RecordingPort>(std::move(bottom));
         auto vcd = std::make_unique<VcdPort>(std::move(recording), NullSink(), clock);
         return std::make_unique<TracePort>(std::move(vcd), NullSink());
       }},
  };
  return chains;
}

// The enumerator in call names the counter that make should raise by one at the bottom; the two
// must agree.
struct CallCase {
  const char* name;
  PortCall call;
  std::function<void(PortIo& top)> make;
};

const std::vector<CallCase>& Calls() {
  static const std::vector<CallCase> calls = {
      {"WriteData", PortCall::WriteData, [](PortIo& p) { p.WriteData(0x378, 0x55); }},
      {"ReadStatus", PortCall::ReadStatus, [](PortIo& p) { p.ReadStatus(0x378); }},
      {"ReadControl", PortCall::ReadControl, [](PortIo& p) { p.ReadControl(0x378); }},
      {"WriteControl", PortCall::WriteControl, [](PortIo& p) { p.WriteControl(0x378, 0x0E); }},
      {"WaitMs", PortCall::WaitMs, [](PortIo& p) { p.WaitMs(50); }},
      {"Available", PortCall::Available,
       [](PortIo& p) {
         // Available needs somewhere to put its reason; the text is dropped here because this
         // table serves only the counts.
         std::string reason;
         p.Available(0x378, reason);
       }},
      {"EmergencyFlush", PortCall::EmergencyFlush, [](PortIo& p) { p.EmergencyFlush(); }},
      {"EmergencyWrite", PortCall::EmergencyWrite, [](PortIo& p) { p.EmergencyWrite(0x378, 2, 0x0C); }},
      {"EmergencyControl", PortCall::EmergencyControl, [](PortIo& p) { p.EmergencyControl(0x378); }},
      {"NoteBusyLoop", PortCall::NoteBusyLoop, [](PortIo& p) { p.NoteBusyLoop(100); }},
      {"NoteLoopCalibration", PortCall::NoteLoopCalibration, [](PortIo& p) { p.NoteLoopCalibration(1.5); }},
      {"NoteWaitNs", PortCall::NoteWaitNs, [](PortIo& p) { p.NoteWaitNs(2500); }},
      {"NoteOperation", PortCall::NoteOperation, [](PortIo& p) { p.NoteOperation(OperationPoint::Start); }},
      {"NotePulses", PortCall::NotePulses, [](PortIo& p) { p.NotePulses(PulseFigures{.count = 3}); }},
      {"NoteDeviceType", PortCall::NoteDeviceType,
       [](PortIo& p) { p.NoteDeviceType(8192, "27C64"); }},
      {"EmergencyIdleWritten", PortCall::EmergencyIdleWritten, [](PortIo& p) { p.EmergencyIdleWritten(); }},
      {"FlushRecords", PortCall::FlushRecords, [](PortIo& p) { p.FlushRecords(); }},
  };
  return calls;
}

TEST(PortWrappers, EveryCallReachesTheBottomOfEveryChainOnce) {
  // A call added to the enumeration without an entry in the table fails here, instead of going
  // untested.
  ASSERT_EQ(Calls().size(), static_cast<size_t>(kPortCallCount));
  VirtualClock clock;
  for (const Chain& chain : Chains()) {
    for (const CallCase& c : Calls()) {
      // A new bottom for each pairing starts its counters at zero, so calls from an earlier case
      // cannot hide a lost one.
      auto bottomPort = std::make_unique<RecordingPort>();
      // The reference is taken before ownership moves into the chain; moving the pointer leaves
      // the object where it is.
      RecordingPort& bottom = *bottomPort;
      std::unique_ptr<PortIo> top = chain.build(std::move(bottomPort), clock);
      c.make(*top);
      for (int other = 0; other < kPortCallCount; ++other) {
        const auto call = static_cast<PortCall>(other);
        // All counters are checked, not just the expected one, so a call that is doubled or turned
        // into another kind also fails. An EmergencyWrite, for example, must not arrive as a
        // WriteControl as well. The chain is still alive, so calls made by destructors do not
        // count.
        EXPECT_EQ(bottom.Calls(call), call == c.call ? 1 : 0)
            << chain.name << ": " << c.name << " at the top, call " << other << " at the bottom";
      }
    }
  }
}

TEST(PortWrappers, WhatTheBottomAnswersComesBackUp) {
  VirtualClock clock;
  for (const Chain& chain : Chains()) {
    // This 0x04 is the bottom's control value, expected back from both the ordinary and the
    // emergency read.
    auto bottomPort = std::make_unique<RecordingPort>(uint8_t{0x04});
    RecordingPort& bottom = *bottomPort;
    bottom.QueueStatus({0x38});
    // With a reason set, the bottom reports itself unavailable, and both the false result and the
    // text must survive the climb.
    bottom.missingReason = "no such port";
    std::unique_ptr<PortIo> top = chain.build(std::move(bottomPort), clock);
    EXPECT_EQ(top->ReadStatus(0x378).value, 0x38) << chain.name;
    EXPECT_EQ(top->ReadControl(0x378).value, 0x04) << chain.name;
    EXPECT_EQ(top->EmergencyControl(0x378), 0x04) << chain.name;
    std::string reason;
    EXPECT_FALSE(top->Available(0x378, reason)) << chain.name;
    EXPECT_EQ(reason, "no such port") << chain.name;
  }
}

}  // namespace
