// The recording port the tests use, wrapped around another recording port: every access
// reaches the inner port, reads are recorded with the inner port's answers, and a port
// that keeps no events still counts the register accesses.
#include "testing/recording_port.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(RecordingPort, AroundAnotherPortPassesEverythingOnAndRecordsItsAnswers) {
  auto innerPort = std::make_unique<RecordingPort>(uint8_t{0x04});
  RecordingPort& inner = *innerPort;
  inner.QueueStatus({0x38});
  RecordingPort outer(std::move(innerPort));
  outer.WriteData(0x378, 0x55);
  EXPECT_EQ(outer.ReadStatus(0x378).value, 0x38);
  EXPECT_EQ(outer.ReadControl(0x378).value, 0x04);
  outer.WriteControl(0x378, 0x0E);
  outer.WaitMs(50);
  outer.NoteBusyLoop(100);
  outer.EmergencyWrite(0x378, 2, 0x0C);
  EXPECT_EQ(outer.EmergencyControl(0x378), 0x0C);
  outer.FlushRecords();
  const std::string log = "w 378 55\nr 379 38\nr 37a 04\nw 37a 0e\nms 50\nloop 100\nw 37a 0c\n";
  EXPECT_EQ(outer.Log(), log);
  EXPECT_EQ(inner.Log(), log);
  EXPECT_EQ(outer.flushes, 1);
  EXPECT_EQ(inner.flushes, 1);
}

TEST(RecordingPort, MissingOnlyWhenToldOrWhenTheInnerPortIs) {
  auto innerPort = std::make_unique<RecordingPort>();
  RecordingPort& inner = *innerPort;
  RecordingPort outer(std::move(innerPort));
  std::string reason;
  EXPECT_TRUE(outer.Available(0x378, reason));
  inner.missingReason = "no such port";
  EXPECT_FALSE(outer.Available(0x378, reason));
  EXPECT_EQ(reason, "no such port");
  inner.missingReason.clear();
  outer.missingReason = "permission denied (group lp)";
  EXPECT_FALSE(outer.Available(0x378, reason));
  EXPECT_EQ(reason, "permission denied (group lp)");
}

TEST(RecordingPort, WithoutRecordingCountsRegisterAccessesOnly) {
  RecordingPort port;
  port.recording = false;
  port.WriteData(0x378, 1);
  port.ReadStatus(0x378);
  port.WaitMs(5);
  EXPECT_TRUE(port.Events().empty());
  EXPECT_EQ(port.RegisterAccesses(), 2u);
  port.Clear();
  EXPECT_EQ(port.RegisterAccesses(), 0u);
}

}  // namespace
