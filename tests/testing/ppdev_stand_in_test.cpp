// The ppdev stand-in's rules without a mount: what each command gives in each state of
// the claim, and which of them reach the port's registers.
#include "testing/ppdev_stand_in.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/failing_port.h"
#include "testing/recording_port.h"

namespace {

using Kind = PortEvent::Kind;

// How the file under test and, at times, a second file stand before the command.
enum class Setup {
  Opened,             // just opened
  AskedExclusive,     // PPEXCL, not yet claimed
  ClaimedExclusive,   // PPEXCL, PPCLAIM
  ClaimedShared,      // PPCLAIM without PPEXCL
  ReleasedExclusive,  // PPEXCL, PPCLAIM, PPRELEASE: still registered
  OtherHoldsIt,       // another file has PPEXCL, PPCLAIM
  OtherShares,        // another file has PPCLAIM without PPEXCL; this one asked PPEXCL
};

constexpr unsigned kUnknown = _IO(PP_IOCTL, 0x70);

struct Row {
  const char* name;
  Setup setup;
  // Results of PPCLAIM, PPEXCL, PPRELEASE, PPWDATA, PPRSTATUS, PPFCONTROL, unknown.
  int results[7];
};

// Each command on a fresh stand-in brought to the row's state.
const Row kRows[] = {
    {"Opened", Setup::Opened, {0, 0, -EINVAL, -EINVAL, -EINVAL, -EINVAL, -ENOTTY}},
    {"AskedExclusive", Setup::AskedExclusive,
     {0, 0, -EINVAL, -EINVAL, -EINVAL, -EINVAL, -ENOTTY}},
    {"ClaimedExclusive", Setup::ClaimedExclusive, {-EINVAL, 0, 0, 0, 0, 0, -ENOTTY}},
    {"ClaimedShared", Setup::ClaimedShared, {-EINVAL, -EINVAL, 0, 0, 0, 0, -ENOTTY}},
    {"ReleasedExclusive", Setup::ReleasedExclusive,
     {0, 0, -EINVAL, -EINVAL, -EINVAL, -EINVAL, -ENOTTY}},
    {"OtherHoldsIt", Setup::OtherHoldsIt,
     {-ENXIO, 0, -EINVAL, -EINVAL, -EINVAL, -EINVAL, -ENOTTY}},
    {"OtherShares", Setup::OtherShares, {-ENXIO, 0, -EINVAL, -EINVAL, -EINVAL, -EINVAL, -ENOTTY}},
};

// A stand-in over a recording port, and the file whose commands are tried.
struct Rig {
  explicit Rig(Setup setup) : standIn(port, 0x378), file(standIn.Open()) {
    const uint64_t other = standIn.Open();
    switch (setup) {
      case Setup::Opened:
        break;
      case Setup::AskedExclusive:
        Command(file, PPEXCL);
        break;
      case Setup::ClaimedExclusive:
        Command(file, PPEXCL);
        Command(file, PPCLAIM);
        break;
      case Setup::ClaimedShared:
        Command(file, PPCLAIM);
        break;
      case Setup::ReleasedExclusive:
        Command(file, PPEXCL);
        Command(file, PPCLAIM);
        Command(file, PPRELEASE);
        break;
      case Setup::OtherHoldsIt:
        Command(other, PPEXCL);
        Command(other, PPCLAIM);
        break;
      case Setup::OtherShares:
        Command(other, PPCLAIM);
        Command(file, PPEXCL);
        break;
    }
    port.Clear();
  }
  int Command(uint64_t handle, unsigned command) {
    unsigned char buffer[8] = {0x0F, 0x0B};  // a byte, or a frob's mask and value
    return standIn.Ioctl(handle, command, buffer, buffer);
  }

  RecordingPort port;
  PpdevStandIn standIn;
  uint64_t file;
};

TEST(PpdevStandIn, AnswersEachCommandAsPpdevDoesInEachStateOfTheClaim) {
  const unsigned commands[] = {PPCLAIM, PPEXCL, PPRELEASE, PPWDATA, PPRSTATUS, PPFCONTROL,
                               kUnknown};
  const char* names[] = {"PPCLAIM", "PPEXCL", "PPRELEASE", "PPWDATA", "PPRSTATUS",
                         "PPFCONTROL", "unknown"};
  for (const Row& row : kRows) {
    for (int c = 0; c < 7; ++c) {
      Rig rig(row.setup);
      EXPECT_EQ(rig.Command(rig.file, commands[c]), row.results[c])
          << row.name << ", " << names[c];
      // A refused command touches no register.
      if (row.results[c] != 0) {
        EXPECT_EQ(rig.port.RegisterAccesses(), 0u) << row.name << ", " << names[c];
      }
    }
  }
}

TEST(PpdevStandIn, PassesTheRegisterCommandsToThePort) {
  Rig rig(Setup::ClaimedExclusive);
  rig.port.QueueStatus({0xC7});
  unsigned char byte = 0x55;
  EXPECT_EQ(rig.standIn.Ioctl(rig.file, PPWDATA, &byte, &byte), 0);
  EXPECT_EQ(rig.standIn.Ioctl(rig.file, PPRSTATUS, &byte, &byte), 0);
  EXPECT_EQ(byte, 0xC7);
  // The frob replaces the masked bits of the low four, whatever the value's others.
  ppdev_frob_struct frob{0x03, 0xF2};
  EXPECT_EQ(rig.standIn.Ioctl(rig.file, PPFCONTROL, &frob, &frob), 0);
  EXPECT_EQ(rig.port.Log(), "w 378 55\nr 379 c7\nw 37a 0e\n");
  EXPECT_EQ(rig.standIn.Control(), 0x0E);
}

// A register access that the port below fails answers with its error, as the driver
// does for a port that has gone away; the access after it is made as ever.
TEST(PpdevStandIn, AnswersAFailedRegisterAccessWithItsError) {
  for (unsigned command : {PPWDATA, PPRSTATUS, PPFCONTROL}) {
    auto recording = std::make_unique<RecordingPort>();
    // The claim writes the control register once; the command's access is the next.
    FailingPort failing(std::move(recording), 2, ENODEV, FailingPort::Span::Once);
    PpdevStandIn standIn(failing, 0x378);
    const uint64_t file = standIn.Open();
    ASSERT_EQ(standIn.Ioctl(file, PPCLAIM, nullptr, nullptr), 0);
    ppdev_frob_struct argument{0x01, 0x01};
    EXPECT_EQ(standIn.Ioctl(file, command, &argument, &argument), -ENODEV) << command;
    EXPECT_EQ(standIn.Ioctl(file, command, &argument, &argument), 0) << command;
  }
}

// A claim puts the file's control lines on the port: 0c for a new claimant, and the
// lines it had at its release when it claims again after another file.
TEST(PpdevStandIn, AClaimPutsBackTheLinesTheClaimantLastHad) {
  RecordingPort port;
  PpdevStandIn standIn(port, 0x378);
  const uint64_t first = standIn.Open();
  ppdev_frob_struct frob{0x0F, 0x0B};
  ASSERT_EQ(standIn.Ioctl(first, PPCLAIM, nullptr, nullptr), 0);
  ASSERT_EQ(standIn.Ioctl(first, PPFCONTROL, &frob, nullptr), 0);
  ASSERT_EQ(standIn.Ioctl(first, PPRELEASE, nullptr, nullptr), 0);
  const uint64_t second = standIn.Open();
  ASSERT_EQ(standIn.Ioctl(second, PPCLAIM, nullptr, nullptr), 0);
  standIn.Close(second);
  ASSERT_EQ(standIn.Ioctl(first, PPCLAIM, nullptr, nullptr), 0);
  EXPECT_EQ(port.Log(), "w 37a 0c\nw 37a 0b\nw 37a 0c\nw 37a 0b\n");
}

// Closing the file of the holder gives the port up, so the next program can claim it.
TEST(PpdevStandIn, ClosingTheHoldersFileFreesThePort) {
  RecordingPort port;
  PpdevStandIn standIn(port, 0x378);
  const uint64_t first = standIn.Open();
  ASSERT_EQ(standIn.Ioctl(first, PPEXCL, nullptr, nullptr), 0);
  ASSERT_EQ(standIn.Ioctl(first, PPCLAIM, nullptr, nullptr), 0);
  const uint64_t second = standIn.Open();
  ASSERT_EQ(standIn.Ioctl(second, PPEXCL, nullptr, nullptr), 0);
  EXPECT_EQ(standIn.Ioctl(second, PPCLAIM, nullptr, nullptr), -ENXIO);
  standIn.Close(first);
  EXPECT_FALSE(standIn.Claimed());
  EXPECT_EQ(standIn.Ioctl(second, PPCLAIM, nullptr, nullptr), 0);
  EXPECT_EQ(standIn.OpenFiles(), 1);
}

// One program's run after another on the same port: the lines the first left are what
// the second's claim starts from, and the programs' two rules are kept or broken.
TEST(PpdevStandIn, TheLinesLastFromOneOpenToTheNext) {
  struct Case {
    const char* name;
    uint8_t left;       // the control lines the first program leaves
    bool released;      // it releases before it closes
    std::vector<std::string> violations;
  };
  const Case cases[] = {
      {"parked", 0x0C, true, {}},
      {"left idle", 0x0B, true, {"latch clocked outside a latch write"}},
      {"closed holding the claim", 0x0C, false, {"closed without PPRELEASE"}},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    PpdevStandIn standIn(port, 0x378);
    for (int run = 0; run < 2; ++run) {
      const uint64_t file = standIn.Open();
      ppdev_frob_struct frob{0x0F, c.left};
      ASSERT_EQ(standIn.Ioctl(file, PPEXCL, nullptr, nullptr), 0);
      ASSERT_EQ(standIn.Ioctl(file, PPCLAIM, nullptr, nullptr), 0) << c.name;
      ASSERT_EQ(standIn.Ioctl(file, PPFCONTROL, &frob, nullptr), 0);
      if (c.released || run == 1) {
        ASSERT_EQ(standIn.Ioctl(file, PPRELEASE, nullptr, nullptr), 0);
      }
      standIn.Close(file);
    }
    EXPECT_EQ(standIn.Violations(), c.violations) << c.name;
    EXPECT_EQ(standIn.Control(), c.left) << c.name;
  }
}

TEST(PpdevStandIn, AnotherDriverOnThePortRefusesTheExclusiveClaim) {
  RecordingPort port;
  PpdevStandIn standIn(port, 0x378);
  standIn.RegisterOtherDriver();
  const uint64_t file = standIn.Open();
  ASSERT_EQ(standIn.Ioctl(file, PPEXCL, nullptr, nullptr), 0);
  EXPECT_EQ(standIn.Ioctl(file, PPCLAIM, nullptr, nullptr), -ENXIO);
  EXPECT_EQ(port.RegisterAccesses(), 0u);
}

TEST(PpdevStandIn, TheDataRegisterReadsBackOnlyWhereTheLinesAreDriven) {
  for (const bool drives : {true, false}) {
    RecordingPort port;
    PpdevStandIn standIn(port, 0x378);
    standIn.DriveDataLines(drives);
    const uint64_t file = standIn.Open();
    ASSERT_EQ(standIn.Ioctl(file, PPCLAIM, nullptr, nullptr), 0);
    unsigned char byte = 0x55;
    ASSERT_EQ(standIn.Ioctl(file, PPWDATA, &byte, nullptr), 0);
    byte = 0;
    ASSERT_EQ(standIn.Ioctl(file, PPRDATA, nullptr, &byte), 0);
    EXPECT_EQ(byte, drives ? 0x55 : 0xFF);
  }
}

}  // namespace
