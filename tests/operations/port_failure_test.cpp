// A port whose accesses fail in the middle of a device operation: the operation ends at
// once at the address reached with the port's failure, the emergency idle is
// attempted, nothing beyond that address counts as read, blank, compared or
// programmed, and the port is left alone until a device command claims it afresh. An
// access a signal interrupted is a stop, not a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "operation_rig.h"
#include "operations/auto_program.h"
#include "operations/blank_check.h"
#include "operations/operation_frame.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"
#include "testing/failing_port.h"

namespace {

constexpr int32_t kLastAddress = 0x3F;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The simulated 8 KiB programmer, a recording port over it that sees what reaches it
// (the emergency idle too), and the failing port the program works through.
struct FailureRig {
  FailureRig(std::vector<uint8_t> chip, int64_t failAt, int error, FailingPort::Span span) {
    auto simPort = std::make_unique<SimPort>(simClock, SimSettings{}, std::move(chip));
    sim = simPort.get();
    auto recordingPort = std::make_unique<RecordingPort>(std::move(simPort));
    recording = recordingPort.get();
    auto failingPort =
        std::make_unique<FailingPort>(std::move(recordingPort), failAt, error, span);
    failing = failingPort.get();
    platform = std::make_unique<TestPlatform>(nullptr, std::move(failingPort));
    platform->StartUpState();
    DeviceType type;
    SetDescription(type, "Test EPROM");
    type.vccVolts = 5;
    SetPulseWidth(type, 1);
    type.sizeCode = 13;
    type.pulseRetries = 25;
    platform->state.TypeLibrary[1] = type;
    platform->state.typeCount = 1;
    SelectDeviceType(ctx(), 1);
    platform->state.endAddress = kLastAddress;
    CalibrateAtOneMicrosecond(platform->state, *platform->port);
  }
  Context& ctx() { return platform->ctx; }
  ProgramState& state() { return platform->state; }
  uint8_t& Buffer(int32_t p) { return (*state().DataBuffer[0])[p]; }
  // The register access (1 for the first) that is the count-th status read so far.
  int64_t AccessOfStatusRead(int64_t count) const {
    int64_t accesses = 0;
    int64_t reads = 0;
    for (const PortEvent& event : recording->Events()) {
      if (event.kind == PortEvent::Kind::WaitMs || event.kind == PortEvent::Kind::BusyLoop) {
        continue;
      }
      ++accesses;
      if (event.kind == PortEvent::Kind::ReadStatus && ++reads == count) return accesses;
    }
    return kNever;
  }

  VirtualClock simClock;
  SimPort* sim = nullptr;
  RecordingPort* recording = nullptr;
  FailingPort* failing = nullptr;
  std::unique_ptr<TestPlatform> platform;
};

std::vector<uint8_t> BlankChip() { return std::vector<uint8_t>(8192, 0xFF); }

std::vector<uint8_t> PatternChip() {
  std::vector<uint8_t> chip(8192);
  for (int32_t a = 0; a < 8192; ++a) chip[a] = PatternByte(a);
  return chip;
}

struct OperationCase {
  const char* name;
  std::vector<uint8_t> (*chip)();
  bool patternBuffer;  // the buffer holds PatternByte (else it is left blank)
  // Status reads before the walk of the failing step reaches address 0.
  int64_t readsBefore;
  std::function<void(FailureRig&)> run;
};

const std::vector<OperationCase>& Operations() {
  static const std::vector<OperationCase> cases = {
      {"blank check", BlankChip, false, 0, [](FailureRig& r) { BlankCheck(r.ctx()); }},
      {"read", PatternChip, false, 0,
       [](FailureRig& r) {
         r.platform->keyboard.HoldNextFor(1 << 30);
         r.platform->keyboard.Press('Y');
         ReadDevice(r.ctx());
       }},
      {"verify", PatternChip, true, 0,
       [](FailureRig& r) { VerifyDevice(r.ctx(), VerifyMode::Verify); }},
      {"compare", PatternChip, true, 0,
       [](FailureRig& r) { VerifyDevice(r.ctx(), VerifyMode::Compare); }},
      {"program", BlankChip, true, 0,
       [](FailureRig& r) { ProgramDevice(r.ctx(), ProgramMode::Unattended); }},
      {"auto, in its programming", BlankChip, true, 2 * (kLastAddress + 1),
       [](FailureRig& r) { AutoProgram(r.ctx()); }},
  };
  return cases;
}

// The rig of a case, the port failing (or interrupted) at the access that reads the
// upper half of the byte at address; a dry run over the same rig finds that access.
std::unique_ptr<FailureRig> RigFailingAt(const OperationCase& c, int32_t address, int error,
                                         FailingPort::Span span) {
  auto prepare = [&](int64_t failAt) {
    auto rig = std::make_unique<FailureRig>(c.chip(), failAt, error, span);
    if (c.patternBuffer) {
      for (int32_t p = 0; p <= kLastAddress; ++p) rig->Buffer(p) = PatternByte(p);
    }
    return rig;
  };
  auto dry = prepare(kNever);
  c.run(*dry);
  EXPECT_EQ(dry->state().lastOutcome.what, OutcomeKind::Done) << c.name;
  return prepare(dry->AccessOfStatusRead(c.readsBefore + 2 * address + 1));
}

TEST(PortFailure, EndsTheOperationAtOnceAtTheAddressReached) {
  constexpr int32_t kAt = 0x21;
  for (const OperationCase& c : Operations()) {
    auto rig = RigFailingAt(c, kAt, EIO, FailingPort::Span::FromThenOn);
    c.run(*rig);
    const ProgramState& s = rig->state();
    EXPECT_EQ(s.lastMessage, "Port 378 failed: Input/output error.") << c.name;
    EXPECT_EQ(s.lastOutcome.what, OutcomeKind::PortFailed) << c.name;
    EXPECT_EQ(s.lastAddress, kAt) << c.name;
    EXPECT_TRUE(s.lastOutcome.listed.empty()) << c.name;
    // Not one access after the one that failed, but the emergency idle, in full.
    EXPECT_EQ(rig->failing->Failures(), 1) << c.name;
    EXPECT_EQ(rig->recording->Calls(PortCall::EmergencyIdleWritten), 1) << c.name;
    EXPECT_EQ(rig->sim->SignalLatch(), kIdleSignalLatch) << c.name;
    EXPECT_FALSE(rig->sim->ProgrammerEnabled()) << c.name;
    EXPECT_EQ(rig->sim->DataLatch(), 0) << c.name;
    EXPECT_EQ(rig->sim->ViolationCount(), 0)
        << c.name << ": " << (rig->sim->Violations().empty() ? "" : rig->sim->Violations()[0]);
    EXPECT_GE(rig->platform->tone.beeps, 1) << c.name;
    // Job-control stops are let through again as at every other end.
    EXPECT_FALSE(rig->platform->signals.stopsHeld) << c.name;
  }
}

TEST(PortFailure, NothingAtOrBeyondTheAddressCounts) {
  constexpr int32_t kAt = 0x10;
  const OperationCase& read = Operations()[1];
  auto reading = RigFailingAt(read, kAt, EIO, FailingPort::Span::FromThenOn);
  read.run(*reading);
  EXPECT_EQ(reading->Buffer(kAt - 1), PatternByte(kAt - 1));
  EXPECT_EQ(reading->Buffer(kAt), 0xFF);  // the half-read byte is not stored

  const OperationCase& program = Operations()[4];
  auto programming = RigFailingAt(program, kAt, EIO, FailingPort::Span::FromThenOn);
  program.run(*programming);
  EXPECT_EQ(programming->sim->Chip()[kAt - 1], PatternByte(kAt - 1));
  EXPECT_EQ(programming->sim->Chip()[kAt + 1], 0xFF);
  EXPECT_EQ(programming->state().lastOutcome.bytesPassedOver, 0);
}

TEST(PortFailure, TheMessageIsTheSystemsTextCutToTheLine) {
  ProgramState state;
  state.portBase = 0x278;
  state.portHealth.error = ENODEV;
  EXPECT_EQ(PortFailureMessage(state), "Port 278 failed: No such device.");
  state.portHealth.error = ESHUTDOWN;  // "Cannot send after transport endpoint shutdown"
  const std::string message = PortFailureMessage(state);
  EXPECT_LT(message.size(), 60u);
  EXPECT_EQ(message.rfind("Port 278 failed: Cannot send after", 0), 0u) << message;
  EXPECT_EQ(message.back(), '.');  // A card's four-digit base, and a device named by velkor-batch --parport.
  state.portBase = 0xDC00;
  state.portHealth.error = ENODEV;
  EXPECT_EQ(PortFailureMessage(state), "Port dc00 failed: No such device.");
  state.portDevice = "/dev/parport1";
  EXPECT_EQ(PortFailureMessage(state), "Port /dev/parport1 failed: No such device.");
}

TEST(PortFailure, AnInterruptedAccessIsAStopAndTheByteStaysWhole) {
  constexpr int32_t kAt = 0x21;
  struct Case {
    size_t operation;
    const char* message;
  };
  const Case cases[] = {
      {0, "Device is blank up to Last Address."},
      {4, "Device programmed correctly up to Last Address."},
  };
  for (const Case& c : cases) {
    const OperationCase& op = Operations()[c.operation];
    auto rig = RigFailingAt(op, kAt, EINTR, FailingPort::Span::Once);
    op.run(*rig);
    const ProgramState& s = rig->state();
    EXPECT_EQ(s.lastOutcome.what, OutcomeKind::Stopped) << op.name;
    EXPECT_EQ(s.lastMessage, c.message) << op.name;
    EXPECT_EQ(s.lastAddress, kAt) << op.name;
    EXPECT_EQ(rig->failing->Failures(), 1) << op.name;
    EXPECT_EQ(rig->recording->Calls(PortCall::EmergencyIdleWritten), 0) << op.name;
    EXPECT_EQ(rig->sim->ViolationCount(), 0) << op.name;
  }
}

TEST(PortFailure, TheFailedPortIsLeftAloneUntilACommandClaimsItAfresh) {
  const OperationCase& blank = Operations()[0];
  auto rig = RigFailingAt(blank, 0x05, EIO, FailingPort::Span::FromThenOn);
  blank.run(*rig);
  ASSERT_EQ(rig->state().lastOutcome.what, OutcomeKind::PortFailed);
  const int64_t asked = rig->failing->Accesses();
  const int64_t claims = rig->recording->Calls(PortCall::Available);
  // The idle between commands neither writes nor asks whether the port is there.
  const PortCheck check = CheckPort(rig->ctx());
  EXPECT_FALSE(check.available);
  EXPECT_EQ(check.reason, "Input/output error");
  IdleProgrammerIfPresent(rig->ctx());
  EXPECT_EQ(rig->failing->Accesses(), asked);
  EXPECT_EQ(rig->recording->Calls(PortCall::Available), claims);
  // The next device command claims it afresh: refused while the device is gone...
  EXPECT_FALSE(BlankCheck(rig->ctx()));
  EXPECT_EQ(rig->state().lastMessage, "Port 378 not available: no such port.");
  EXPECT_EQ(rig->failing->Accesses(), asked);
  // ...and run once it is back.
  rig->failing->Reconnect();
  EXPECT_TRUE(BlankCheck(rig->ctx()));
  EXPECT_EQ(rig->state().lastMessage, "Device is BLANK");
}

// The timing that decides whether a port can program makes the first accesses; one
// that fails there, even once, ends the command before anything is programmed.
TEST(PortFailure, AFailureWhileTheAccessesAreTimedEndsProgramming) {
  for (const size_t operation : {size_t{4}, size_t{5}}) {
    const OperationCase& op = Operations()[operation];
    FailureRig rig(op.chip(), 1, EIO, FailingPort::Span::Once);
    for (int32_t p = 0; p <= kLastAddress; ++p) rig.Buffer(p) = PatternByte(p);
    op.run(rig);
    const ProgramState& s = rig.state();
    EXPECT_EQ(s.lastOutcome.what, OutcomeKind::PortFailed) << op.name;
    EXPECT_EQ(s.lastMessage, "Port 378 failed: Input/output error.") << op.name;
    EXPECT_EQ(rig.failing->Failures(), 1) << op.name;
    EXPECT_EQ(rig.sim->Chip()[0], 0xFF) << op.name;
  }
}

}  // namespace
