// The refusals every operation that needs a device makes before it touches anything:
// no device type, no port at portBase, a range larger than the buffer. Each leaves the
// buffer and the hardware as they were, with its message and one beep of its own.
#include <gtest/gtest.h>

#include "buffer/data_buffer.h"
#include "operation_rig.h"
#include "operations/auto_program.h"
#include "operations/program_device.h"
#include "operations/read_device.h"
#include "operations/verify_device.h"

namespace {

struct Operation {
  const char* name;
  const char* answer;  // the Y to the question the operation asks first, if any
  int beepsBeforeRefusal;
  void (*run)(Context&);
};

const Operation kOperations[] = {
    {"read", "Y", 1, [](Context& ctx) { ReadDevice(ctx); }},
    {"verify", "", 0, [](Context& ctx) { VerifyDevice(ctx, VerifyMode::Verify); }},
    {"compare", "", 0, [](Context& ctx) { VerifyDevice(ctx, VerifyMode::Compare); }},
    {"program", "Y", 1, [](Context& ctx) { ProgramDevice(ctx, ProgramMode::AskFirst); }},
    {"program unattended", "", 0, [](Context& ctx) { ProgramDevice(ctx, ProgramMode::Unattended); }},
    {"auto program", "", 0, [](Context& ctx) { AutoProgram(ctx); }},
};

struct Refusal {
  const char* name;
  bool deviceSelected;
  uint16_t simBase;
  uint8_t lastBlock;
  const char* message;
  OutcomeKind what;
  bool chipHeldElsewhere = false;
};

const Refusal kRefusals[] = {
    {"no device", false, 0x378, 63, "No device type selected.", OutcomeKind::NoDeviceType},
    {"no port", true, 0x278, 63, "Port 378 not available: no such port.",
     OutcomeKind::PortNotAvailable},
    {"range beyond a halved buffer", true, 0x378, 31, "Range exceeds memory buffer.",
     OutcomeKind::RangeExceedsBuffer},
    {"chip file held by another program", true, 0x378, 63,
     "Port 378 not available: chip file in use by another program.",
     OutcomeKind::PortNotAvailable, true},
};

TEST(Operations, RefuseBeforeTouchingBufferOrHardware) {
  for (const Operation& op : kOperations) {
    for (const Refusal& r : kRefusals) {
      SimSettings settings;
      settings.base = r.simBase;
      OperationRig rig(std::vector<uint8_t>(524288, 0xFF), settings);
      if (r.chipHeldElsewhere) rig.sim->MarkChipHeldElsewhere("chip.bin");
      rig.state().lastBlock = r.lastBlock;
      AllocateBuffer(rig.state());
      FillBuffer(rig.state());
      rig.Buffer(0) = 0x12;
      if (!r.deviceSelected) SelectDeviceType(rig.ctx(), 0);
      rig.keys().Type(op.answer);
      op.run(rig.ctx());
      EXPECT_EQ(rig.state().lastMessage, r.message) << op.name << ", " << r.name;
      EXPECT_EQ(rig.state().lastOutcome.what, r.what) << op.name << ", " << r.name;
      EXPECT_EQ(rig.beeps(), op.beepsBeforeRefusal + 1) << op.name << ", " << r.name;
      EXPECT_EQ(rig.Buffer(0), 0x12) << op.name << ", " << r.name;
      EXPECT_TRUE(rig.trace->Events().empty()) << op.name << ", " << r.name;
      EXPECT_EQ(rig.keys().Pending(), 0u) << op.name << ", " << r.name;
    }
  }
}

}  // namespace
