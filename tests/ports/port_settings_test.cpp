// Choosing and building the port from the environment.
#include "ports/port_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testing/test_platform.h"
#include "ports/trace.h"
#include "ports/vcd_trace.h"
#include "support/vcd_reader.h"

namespace {

// Ports are built here from a map of settings that stands in for the process environment, then
// judged by their concrete class, their answers and the files they write. The lookup gives nullopt
// for a name outside the map, so an unset variable and an empty one stay distinct.
// CreatePortFromEnvironment gets the fixture's virtual clock, counting tone and nonexistent
// parallel-port paths, so results do not depend on the machine. Tests that read a trace destroy
// port and tone first, except the emergency one, which must find its lines in the file while the
// port still lives.
EnvironmentLookup Env(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// The whole of a file, as text.
std::string FileText(const std::string& path) {
  // A file that cannot be opened gives an empty string rather than an error, so a missing file
  // shows up as a mismatch in the caller's comparison.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ports built in a test body are destroyed when the body ends, before TearDown deletes the
// directory and before clock_ and tone_ go, so they never outlive what they were given.
class PortSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests run in parallel, or by several
    // processes, out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("velkor_settings_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  VirtualClock clock_;
  CountingTone tone_;
  // Neither path exists, so the parallel port is found missing even on a machine that has one.
  PpdevPaths noPorts_{"/nonexistent/proc", "/nonexistent/dev"};
};

TEST_F(PortSettings, ReadsTheSimulatorSettings) {
  SimSettings settings;
  std::string error;
  ASSERT_TRUE(ReadSimSettings(Env({{"VELKOR_SIM_SIZE", "32K"},
                                   {"VELKOR_SIM_PULSES", "3"},
                                   {"VELKOR_SIM_BAD", "1f,0x100,7FFFF"},
                                   {"VELKOR_SIM_WEAK", "456,0x7"},
                                   {"VELKOR_SIM_BASE", "2bc"},
                                   {"VELKOR_SIM_VCC", "6"},
                                   {"VELKOR_SIM_STRICT", "1"},
                                   {"VELKOR_SIM_CHIP", "chip.bin"}}),
                              settings, error))
      << error;
  EXPECT_EQ(settings.chipBytes, 32768);
  EXPECT_EQ(settings.pulsesToProgram, 3);
  // Cell addresses are hexadecimal with or without 0x and in either case, and they keep the order
  // given. In the weak list, 456 therefore means 0x456, not decimal 456.
  EXPECT_EQ(settings.badCells, (std::vector<int32_t>{0x1F, 0x100, 0x7FFFF}));
  EXPECT_EQ(settings.weakCells, (std::vector<int32_t>{0x456, 0x7}));
  EXPECT_EQ(settings.base, 0x2BC);
  EXPECT_EQ(settings.chipFile, "chip.bin");
  EXPECT_EQ(settings.vccVolts, 6);
  EXPECT_TRUE(settings.strict);
}

TEST_F(PortSettings, DefaultsWhenNothingIsSet) {
  SimSettings settings;
  std::string error;
  ASSERT_TRUE(ReadSimSettings(Env({}), settings, error));
  // The default is 512 * 1024, the same number of bytes that an explicit 512K gives.
  EXPECT_EQ(settings.chipBytes, 524288);
  EXPECT_EQ(settings.pulsesToProgram, 1);
  EXPECT_TRUE(settings.badCells.empty());
  EXPECT_TRUE(settings.weakCells.empty());
  EXPECT_EQ(settings.base, 0x378);
  EXPECT_EQ(settings.chipFile, "");
  EXPECT_EQ(settings.vccVolts, 0);
  EXPECT_FALSE(settings.strict);
}

// VELKOR_SIM_SIZE is in KiB, as "8K" or "8KiB", or in Kbit as the T screen gives a
// type's size; the bit sizes of the large chips are refused with the unit it takes.
TEST_F(PortSettings, TheChipSizeIsInKiBOrKbit) {
  struct Case {
    const char* value;
    int32_t bytes;  // 0: refused
  };
  // A K or KiB value is multiplied by 1024; a Kbit value is also divided by 8. So 512Kbit is 512 *
  // 1024 / 8 = 65536 bytes, while 512K is 524288, eight times as much.
  const Case cases[] = {{"8K", 8192},      {"8k", 8192},          {"64KiB", 65536},
                        {"512Kbit", 65536}, {"4096Kbit", 524288}, {"512K", 524288},
                        {"1M", 0},         {"2M", 0},             {"4M", 0}};
  for (const Case& c : cases) {
    SimSettings settings;
    std::string error;
    const bool read = ReadSimSettings(Env({{"VELKOR_SIM_SIZE", c.value}}), settings, error);
    EXPECT_EQ(read, c.bytes > 0) << c.value;
    if (c.bytes > 0) {
      EXPECT_EQ(settings.chipBytes, c.bytes) << c.value;
      // The byte count alone cannot show that a size was asked for, since 512K equals the default;
      // sizeGiven carries that difference.
      EXPECT_TRUE(settings.sizeGiven);
    } else {
      // The refused M values share one fixed message about the unit, which does not repeat the
      // value.
      EXPECT_EQ(error, "VELKOR_SIM_SIZE is in KiB (512K is the largest chip)");
    }
  }
  SimSettings unset;
  std::string error;
  ASSERT_TRUE(ReadSimSettings(Env({}), unset, error)) << error;
  EXPECT_FALSE(unset.sizeGiven);
}

TEST_F(PortSettings, ABadSettingIsNamedInTheError) {
  struct Case {
    std::string name, value;
  };
  // Each value breaks a rule of its own: sizes out of range or without an accepted unit, a pulse
  // count below 1, an empty item in a list, a base of 10000 hex, one past the largest 16-bit
  // address, or a trailing unit where only digits are taken.
  const Case cases[] = {
      {"VELKOR_SIM_SIZE", "1024K"},  {"VELKOR_SIM_SIZE", "4K"},   {"VELKOR_SIM_SIZE", "8192"},
      {"VELKOR_SIM_SIZE", "8Kb"},    {"VELKOR_SIM_SIZE", "K"},
      {"VELKOR_SIM_PULSES", "0"},    {"VELKOR_SIM_PULSES", "x"},  {"VELKOR_SIM_PULSES", "-2"},
      {"VELKOR_SIM_BAD", "12,zz"},   {"VELKOR_SIM_BAD", "1,,2"},  {"VELKOR_SIM_BAD", "1,"},
      {"VELKOR_SIM_BASE", "10000"},  {"VELKOR_SIM_BASE", "378h"}, {"VELKOR_PORT", "lpt1"},
      {"VELKOR_SIM_VCC", "12"},      {"VELKOR_SIM_VCC", "5V"},    {"VELKOR_SIM_STRICT", "yes"},
      {"VELKOR_SIM_STRICT", "2"},    {"VELKOR_SIM_WEAK", "g"},    {"VELKOR_SIM_WEAK", "1;2"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> values = {{"VELKOR_PORT", "sim"}};
    // Assignment replaces an existing entry, so the lpt1 case overrides the sim chosen above
    // instead of adding a second VELKOR_PORT.
    values[c.name] = c.value;
    PortSetup setup = CreatePortFromEnvironment(clock_, tone_, Env(values), noPorts_);
    EXPECT_EQ(setup.port, nullptr) << c.name << "=" << c.value;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test: the message must open with the variable's name and a colon.
    EXPECT_EQ(setup.error.rfind(c.name + ": ", 0), 0u) << setup.error;
    EXPECT_NE(setup.error.find(c.value), std::string::npos) << setup.error;
    // The message has to fit on one line, whatever value it quotes.
    EXPECT_EQ(setup.error.find('\n'), std::string::npos);
  }
}

TEST_F(PortSettings, TheParallelPortIsTheDefault) {
  // An empty VELKOR_PORT counts as unset and selects the same port as parport.
  for (const char* value : {"", "parport"}) {
    PortSetup setup =
        CreatePortFromEnvironment(clock_, tone_, Env({{"VELKOR_PORT", value}}), noPorts_);
    ASSERT_NE(dynamic_cast<PpdevPort*>(setup.port.get()), nullptr) << value;
    std::string reason;
    // Creation succeeds although the port is missing; the absence is reported only when
    // availability is asked for.
    EXPECT_FALSE(setup.port->Available(0x378, reason));
    EXPECT_EQ(reason, "this machine has no parallel port");
    setup.tone->StartTone(800);
  }
  // One beep for each of the two passes: without a trace, the setup's tone still reaches the one
  // handed in.
  EXPECT_EQ(tone_.beeps, 2);
}

TEST_F(PortSettings, SimBuildsTheSimulatorWithItsChipFile) {
  std::string chip = Path("chip.bin");
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_,
      Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_CHIP", chip}, {"VELKOR_SIM_SIZE", "8K"},
           {"VELKOR_SIM_BASE", "278"}}),
      noPorts_);
  ASSERT_TRUE(setup.error.empty()) << setup.error;
  auto* sim = dynamic_cast<SimPort*>(setup.port.get());
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->Chip().size(), 8192u);
  // The file has its full length while the port is still open, because the size setting fixes it
  // at creation. Without that setting, it would wait for a device type.
  EXPECT_EQ(std::filesystem::file_size(chip), 8192u);
  std::string reason;
  EXPECT_TRUE(sim->Available(0x278, reason));
  // The simulator answers at its configured base alone, so setting 278 takes it away from the
  // default 378.
  EXPECT_FALSE(sim->Available(0x378, reason));
}

TEST_F(PortSettings, AChipFileOfABadLengthIsAnError) {
  std::string chip = Path("chip.bin");
  // The temporary stream closes at the end of this statement, so the ten bytes are on disk before
  // the simulator opens the file.
  std::ofstream(chip) << "not a chip";
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_, Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_CHIP", chip}}), noPorts_);
  EXPECT_EQ(setup.port, nullptr);
  EXPECT_EQ(setup.error.rfind("VELKOR_SIM_CHIP: ", 0), 0u) << setup.error;
}

TEST_F(PortSettings, TraceWrapsThePortAndTheTone) {
  std::string trace = Path("trace.txt");
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_,
      Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_SIZE", "8K"}, {"VELKOR_TRACE", trace}}),
      noPorts_);
  ASSERT_TRUE(setup.error.empty()) << setup.error;
  ASSERT_NE(dynamic_cast<TracePort*>(setup.port.get()), nullptr);
  setup.port->WriteControl(0x378, 0x04);
  setup.port->WaitMs(50);
  setup.tone->StartTone(800);
  setup.tone->StopTone();
  // Port and tone both write to the trace, the beep line coming from the tone, so both are
  // released before the file is read.
  setup.port.reset();
  setup.tone.reset();
  // Register addresses are traced in hex as base plus offset: control is 378 + 2 = 37a. Stopping
  // the tone leaves no line.
  EXPECT_EQ(FileText(trace), "w 37a 04\nms 50\nbeep\n");
  // Tracing must not swallow what it records: the beep still sounds, and the wait still moves the
  // clock by 50 ms.
  EXPECT_EQ(tone_.beeps, 1);
  EXPECT_EQ(clock_.NowMs(), 50u);
}

// A trace named .vcd, in any case, is a waveform written afresh, with the simulator's
// findings as its events and no beeps; other names keep the text trace.
TEST_F(PortSettings, ATraceNamedVcdIsAWaveform) {
  for (const char* name : {"trace.vcd", "TRACE.VCD"}) {
    std::string trace = Path(name);
    // Old contents show whether the file is truncated: if the trace were appended, this text would
    // stand ahead of the waveform.
    std::ofstream(trace) << "an older run\n";
    PortSetup setup = CreatePortFromEnvironment(
        clock_, tone_,
        Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_SIZE", "8K"}, {"VELKOR_TRACE", trace}}),
        noPorts_);
    ASSERT_TRUE(setup.error.empty()) << setup.error;
    ASSERT_NE(dynamic_cast<VcdPort*>(setup.port.get()), nullptr) << name;
    setup.port->ReadStatus(0x378);  // a device read with the programmer disabled
    setup.tone->StartTone(800);
    setup.port.reset();
    setup.tone.reset();
    VcdDump dump;
    std::string error;
    ASSERT_TRUE(ReadVcd(FileText(trace), dump, error)) << name << ": " << error;
    const VcdVariable* violation = dump.Find("programmer.violation");
    ASSERT_NE(violation, nullptr);
    ASSERT_FALSE(dump.changes.empty());
    // The violation is the last change in the dump, so nothing is recorded after it, not even for
    // the tone.
    EXPECT_EQ(dump.changes.back().id, violation->id);
    EXPECT_EQ(FileText(trace).find("beep"), std::string::npos);
    std::filesystem::remove(trace);
  }
  // Both passes sounded their tone, though neither file mentions a beep.
  EXPECT_EQ(tone_.beeps, 2);
  // Only the end of the name decides: .vcd in the middle, followed by .txt, still gives a text
  // trace.
  PortSetup text = CreatePortFromEnvironment(
      clock_, tone_, Env({{"VELKOR_PORT", "sim"}, {"VELKOR_TRACE", Path("trace.vcd.txt")}}),
      noPorts_);
  EXPECT_NE(dynamic_cast<TracePort*>(text.port.get()), nullptr);
}

TEST_F(PortSettings, RealTimeOnTheParallelPortAndOnTheSimulatorOnlyWhenAskedFor) {
  struct Case {
    std::map<std::string, std::string> env;
    bool realTime;
  };
  // VELKOR_RT turns real time on for the simulator only as exactly 1. Other text, such as yes,
  // leaves it off without an error, unlike VELKOR_SIM_STRICT, which refuses yes.
  const Case cases[] = {
      {{}, true},
      {{{"VELKOR_PORT", "parport"}}, true},
      {{{"VELKOR_PORT", "sim"}}, false},
      {{{"VELKOR_PORT", "sim"}, {"VELKOR_RT", "1"}}, true},
      {{{"VELKOR_PORT", "sim"}, {"VELKOR_RT", "0"}}, false},
      {{{"VELKOR_PORT", "sim"}, {"VELKOR_RT", "yes"}}, false},
  };
  for (const Case& c : cases) {
    PortSetup setup = CreatePortFromEnvironment(clock_, tone_, Env(c.env), noPorts_);
    ASSERT_TRUE(setup.error.empty()) << setup.error;
    EXPECT_EQ(setup.realTime, c.realTime) << c.env.size();
  }
}

// A violation goes to the trace after the access that broke the rule, and to the list
// for the end of the run; strictness comes with the setup.
TEST_F(PortSettings, ViolationsReachTheTraceAndTheEndOfRunList) {
  std::string trace = Path("trace.txt");
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_,
      Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_SIZE", "8K"}, {"VELKOR_SIM_STRICT", "1"},
           {"VELKOR_TRACE", trace}}),
      noPorts_);
  ASSERT_TRUE(setup.error.empty()) << setup.error;
  // The port here is a trace wrapper, so setup.sim is the way to the simulator beneath it.
  ASSERT_NE(setup.sim, nullptr);
  EXPECT_TRUE(setup.strict);
  setup.port->ReadStatus(0x378);  // a device read with the programmer disabled
  std::string listing = Path("listing.txt");
  std::FILE* out = std::fopen(listing.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The report is made while the port lives, because it can itself add a violation to the trace.
  // Here the count is the read alone: the programmer was never enabled, so the idle check finds
  // nothing.
  EXPECT_EQ(ReportSimViolations(setup, out), 1);
  std::fclose(out);
  setup.port.reset();
  setup.tone.reset();
  // The violation's line stands ahead of the line for the read that caused it. Status is at 378 +
  // 1 = 379, and 78 is the value read.
  EXPECT_EQ(FileText(trace), "! device read with the programmer disabled at 000000\nr 379 78\n");
  EXPECT_EQ(FileText(listing),
            "velkor: the simulated programmer saw 1 violation of the hardware's rules:\n"
            "velkor: ! device read with the programmer disabled at 000000\n");
}

// The end-of-run report first checks the idle state: a run that left the programmer
// enabled has that as a violation, in the trace and the list.
TEST_F(PortSettings, TheEndOfRunReportChecksTheIdleState) {
  std::string trace = Path("trace.txt");
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_,
      Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_SIZE", "8K"}, {"VELKOR_TRACE", trace}}), noPorts_);
  ASSERT_TRUE(setup.error.empty()) << setup.error;
  setup.port->WriteControl(0x378, 0x04);  // the programmer enabled, and left so
  std::string listing = Path("listing.txt");
  std::FILE* out = std::fopen(listing.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // Nothing was violated before this call; the one violation counted is found by the report
  // itself.
  EXPECT_EQ(ReportSimViolations(setup, out), 1);
  std::fclose(out);
  setup.port.reset();
  setup.tone.reset();
  EXPECT_EQ(FileText(trace),
            "w 37a 04\n! program ended with the programmer not idle (signal latch 00, "
            "programmer enabled) at 000000\n");
}

// After a crash, the emergency idle is checked too: its violation goes straight to the
// trace file.
TEST_F(PortSettings, TheEmergencyIdleIsCheckedIntoTheTrace) {
  std::string trace = Path("trace.txt");
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_,
      Env({{"VELKOR_PORT", "sim"}, {"VELKOR_SIM_SIZE", "8K"}, {"VELKOR_TRACE", trace}}), noPorts_);
  ASSERT_TRUE(setup.error.empty()) << setup.error;
  // The order is that of a crash handler: flush what is buffered, write the idle state straight to
  // the register, then announce it, which sets off the check. Register 2 is control, hence 37a in
  // the trace.
  setup.port->EmergencyFlush();
  setup.port->EmergencyWrite(0x378, 2, 0x04);  // an emergency idle that enables instead
  setup.port->EmergencyIdleWritten();
  // Port and tone are still alive here, so no destructor has had a chance to write these lines
  // out.
  EXPECT_EQ(FileText(trace),
            "w 37a 04\n! program ended with the programmer not idle (signal latch 00, "
            "programmer enabled) at 000000\n");
}

TEST_F(PortSettings, NoSimulatorNoViolations) {
  PortSetup setup = CreatePortFromEnvironment(clock_, tone_, Env({}), noPorts_);
  // A null sim is normal for the parallel port, and the report accepts such a setup and counts
  // zero.
  EXPECT_EQ(setup.sim, nullptr);
  EXPECT_EQ(ReportSimViolations(setup, stderr), 0);
}

TEST_F(PortSettings, AnUnopenableTraceIsAnError) {
  // The directories in this path are never created, so the file cannot be opened. A trace that was
  // asked for and fails yields no port at all, rather than one that runs untraced.
  PortSetup setup = CreatePortFromEnvironment(
      clock_, tone_, Env({{"VELKOR_TRACE", Path("missing/dir/trace.txt")}}), noPorts_);
  EXPECT_EQ(setup.port, nullptr);
  EXPECT_EQ(setup.error.rfind("VELKOR_TRACE: ", 0), 0u) << setup.error;
}

}  // namespace
