// The waveform trace: its header, and the lines it shows held against the text trace of
// the same run, decoded here from the hardware's description of the latches.
#include "ports/vcd_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "hardware/emergency_idle.h"
#include "hardware/programmer_port.h"
#include "hardware/sim_platform.h"
#include "hardware/socket_config.h"
#include "hardware/timing.h"
#include "ports/sim_port.h"
#include "ports/trace.h"
#include "support/trace_lines.h"
#include "support/vcd_reader.h"
#include "testing/recording_port.h"
#include "testing/test_platform.h"

namespace {

// A file that does not exist reads as an empty string, like one with nothing written out yet.
std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The newline at the end adds no empty last entry, so the size is the number of trace lines; the
// step test counts on that.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The simulated programmer behind the waveform trace behind the text trace, on one
// virtual clock; the simulator's findings go to both.
class Waveform : public ::testing::Test {
 protected:
  // Calls enter at the text trace, pass through the waveform trace and end in the simulator. The
  // chain is built from the inside out, and the raw pointers are taken before each move because
  // the wrappers own what they wrap.
  void SetUp() override {
    const std::string stem = (std::filesystem::temp_directory_path() /
                              ("velkor_vcd_" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                                 .string();
    vcdPath_ = stem + ".vcd";
    textPath_ = stem + ".txt";
    std::string error;
    vcdSink_ = TraceSink::Open(vcdPath_, error, TraceFileMode::Replace);
    textSink_ = TraceSink::Open(textPath_, error, TraceFileMode::Replace);
    ASSERT_TRUE(vcdSink_ && textSink_) << error;
    auto sim = std::make_unique<SimPort>(platform_.clock, SimSettings{},
                                         std::vector<uint8_t>(8192, 0xFF));
    sim_ = sim.get();
    auto vcd = std::make_unique<VcdPort>(std::move(sim), vcdSink_, platform_.clock);
    vcd_ = vcd.get();
    port_ = std::make_unique<TracePort>(std::move(vcd), textSink_);
    // A finding arises inside the simulator and is not a port call the wrappers could record, so
    // it is handed to the text as a "! " line and to the dump as an event.
    sim_->SetViolationSink([this](std::string_view line) {
      textSink_->Line("! " + std::string(line));
      vcd_->Violation();
    });
    platform_.state.portBase = 0x378;
    platform_.state.sizeCode = 13;
    // Calibration is given the wrapped port but does not count as reaching it: the test that
    // expects no dump runs after it.
    CalibrateAtOneMicrosecond(platform_.state, *port_);
  }
  void TearDown() override {
    std::filesystem::remove(vcdPath_);
    std::filesystem::remove(textPath_);
  }

  // Ends the run: the files are complete.
  void Finish() {
    // The wrappers go first, since they hold shares of the sinks; a file is complete once its last
    // share is gone. This also destroys the simulator, so sim_, vcd_ and a Context from Traced()
    // must not be used afterwards.
    port_.reset();
    vcdSink_.reset();
    textSink_.reset();
  }

  VcdDump ReadDump() {
    VcdDump dump;
    std::string error;
    EXPECT_TRUE(ReadVcd(Contents(vcdPath_), dump, error)) << error;
    return dump;
  }

  // The platform's services with the traced port.
  Context Traced() {
    return Context{platform_.state, platform_.console, platform_.keyboard, platform_.clock,
                   platform_.clock, platform_.tone,    platform_.memory,   *platform_.files,
                   *port_,          platform_.signals, platform_.questions};
  }

  TestPlatform platform_;
  std::string vcdPath_, textPath_;
  std::shared_ptr<TraceSink> vcdSink_, textSink_;
  SimPort* sim_ = nullptr;
  VcdPort* vcd_ = nullptr;
  std::unique_ptr<PortIo> port_;
};

// A run that never reaches the port (one refused before the device is touched) leaves
// no dump: a header alone shows nothing.
TEST_F(Waveform, ARunThatNeverReachesThePortLeavesNoDump) {
  Finish();
  EXPECT_FALSE(std::filesystem::exists(vcdPath_));
}

TEST_F(Waveform, DeclaresEveryLineInItsScopeOnOneBitWires) {
  port_->ReadControl(0x378);
  Finish();
  VcdDump dump = ReadDump();
  EXPECT_EQ(dump.timescale, "1ns");
  EXPECT_EQ(dump.scopes, (std::vector<std::string>{"programmer", "programmer.SignalLatch",
                                                   "programmer.SocketLatch"}));
  std::vector<std::string> expected;
  for (const LatchWires* wires : {&kSignalWires, &kSocketWires}) {
    for (int i = 0; i < 8 && wires->names[i] != nullptr; ++i) {
      expected.push_back(std::string(wires->scope) + wires->names[i]);
    }
  }
  expected.push_back("programmer.programmerEnable");
  for (auto [bus, width] : {std::pair{"dataLatch", 8}, {"addressCounter", 19}, {"deviceByte", 8}}) {
    // Buses are declared as one wire per bit, highest bit first: dataLatch from bit 7 down to 0,
    // addressCounter from 18 down to 0.
    for (int bit = width - 1; bit >= 0; --bit) expected.push_back(BusWire(bus, bit));
  }
  expected.push_back("programmer.violation");
  std::vector<std::string> names;
  for (const VcdVariable& variable : dump.variables) {
    names.push_back(variable.name);
    EXPECT_EQ(variable.width, 1) << variable.name;
    EXPECT_EQ(variable.type, variable.name == "programmer.violation" ? "event" : "wire");
  }
  EXPECT_EQ(names, expected);
  // Before the first access is decoded nothing is known.
  ASSERT_EQ(dump.times.size(), 2u);
  for (const auto& [name, level] : dump.ValuesAt(dump.times[0])) EXPECT_EQ(level, "x") << name;
}

// One step of a run and the lines it leaves, as the hardware's description gives them
// (-1: not checked here).
struct Step {
  const char* what;
  std::function<void(Context&)> run;
  int signal, socket, dataLatch, enable;
  int64_t counter;
  // The step test compares this after each step, so -1 is also what BusValue has to return while
  // no device byte has been read.
  int deviceByte;
};

// Programs one byte: the levels settle before the program line goes low for the pulse. The
// programming voltage is left on, which is why the signal latch goes from 0x81 to 0xC1, bit 0x40
// added.
void GivePulse(Context& ctx) {
  SetVpp(ctx, true);
  SetWriteMode(ctx, true);
  SetSpareSignal(ctx, 0);
  SettleDelay(ctx);
  SetProgramLine(ctx, 0);
  PulseDelay(ctx);
  SetProgramLine(ctx, 1);
  SettleDelay(ctx);
  SetWriteMode(ctx, false);
}

// The steps build on one another, so a row also states what earlier rows left behind: 0x5A stays
// in the data latch until the final reset, and the socket latch keeps 0x44 even after it. Moving
// or adding a step can change the rows that follow.
const Step kSteps[] = {
    {"idle", [](Context& c) { ResetProgrammer(c); }, 0x81, 0x00, 0x00, 0, 0, -1},
    {"set up to program",
     [](Context& c) {
       SetProgrammerEnable(c, true);
       SetWriteMode(c, false);
       SetSpareSignal(c, 0);
       ConfigureProgramSocket(c);
     },
     0x81, 0x44, 0x00, 1, 0, -1},
    {"at address 3",
     [](Context& c) {
       ResetAddressCounter(c);
       for (int i = 0; i < 3; ++i) ClockAddress(c);
     },
     0x81, 0x44, 0x00, 1, 3, -1},
    {"data latched", [](Context& c) { WriteDataLatch(c, 0x5A); }, 0x81, 0x44, 0x5A, 1, 3, -1},
    {"one pulse", GivePulse, 0xC1, 0x44, 0x5A, 1, 3, -1},
    {"read back", [](Context& c) { ReadDeviceByte(c); }, 0xC1, 0x44, 0x5A, 1, 3, 0x5A},
    {"6 V, voltage off",
     [](Context& c) {
       // Turning the voltage off clears bit 0x40 and choosing 6 V clears 0x80, so 0xC1 becomes
       // 0x01.
       SetVpp(c, false);
       SelectVcc6V(c, Supply::SixVolts);
     },
     0x01, 0x44, 0x5A, 1, 3, 0x5A},
    {"read while disabled",
     [](Context& c) {
       // The device still holds 0x5A at address 3; with the programmer disabled the read gives
       // 0xFF instead.
       SetProgrammerEnable(c, false);
       ReadDeviceByte(c);
     },
     0x01, 0x44, 0x5A, 0, 3, 0xFF},
    {"idle again", [](Context& c) { ResetProgrammer(c); }, 0x81, 0x44, 0x00, 0, 0, 0xFF},
};

// Keeps a state when it differs from the one before.
void AddDistinct(std::vector<Levels>& states, const Levels& state) {
  // Drops repeats of the latest state alone; a state that comes back later counts again. Callers
  // compare the size before and after to learn whether one was added.
  if (states.empty() || states.back() != state) states.push_back(state);
}

TEST_F(Waveform, ShowsAfterEachStepTheLinesTheTextTraceDecodesTo) {
  Context ctx = Traced();
  std::vector<size_t> textLinesAfter;
  for (const Step& step : kSteps) {
    step.run(ctx);
    // Without this, lines of the step could still be buffered and the count below would point too
    // early in the text.
    port_->FlushRecords();
    textLinesAfter.push_back(Lines(Contents(textPath_)).size());
  }
  // Read before Finish, which destroys the simulator.
  const int64_t simFindings = sim_->ViolationCount();
  Finish();
  const std::vector<std::string> text = Lines(Contents(textPath_));
  VcdDump dump = ReadDump();

  // The text trace, state by state, and the time its waits add up to at each.
  TextDecoder decoder;
  std::vector<Levels> fromText;
  std::vector<double> waitedNs;
  std::vector<size_t> statesAfter;
  double waited = 0;
  const Levels unknown = decoder.Values();
  size_t step = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int ms = 0;
    double us = 0;
    // Waits are summed in nanoseconds, the dump's unit: "ms 50" adds 50000000 and "us 100.000"
    // adds 100000. Other lines match neither pattern.
    if (std::sscanf(text[i].c_str(), "ms %d", &ms) == 1) waited += ms * 1e6;
    if (std::sscanf(text[i].c_str(), "us %lf", &us) == 1) waited += us * 1e3;
    // Both are compared from the first line set.
    if (decoder.Take(text[i]) && !(fromText.empty() && decoder.Values() == unknown)) {
      const size_t before = fromText.size();
      AddDistinct(fromText, decoder.Values());
      if (fromText.size() != before) waitedNs.push_back(waited);
    }
    // A loop, because steps that left no new lines share one line count and end at the same place.
    // statesAfter holds the number of states so far, so a step's last state is at that number
    // minus one.
    while (step < textLinesAfter.size() && i + 1 == textLinesAfter[step]) {
      statesAfter.push_back(fromText.size());
      ++step;
    }
  }
  ASSERT_EQ(statesAfter.size(), std::size(kSteps));

  std::vector<Levels> fromDump;
  std::vector<uint64_t> timeOf;
  for (uint64_t time : dump.times) {
    const Levels values = dump.ValuesAt(time);
    if (fromDump.empty() && values == unknown) continue;
    const size_t before = fromDump.size();
    AddDistinct(fromDump, values);
    if (fromDump.size() != before) timeOf.push_back(time);
  }
  ASSERT_EQ(fromDump.size(), fromText.size());
  for (size_t i = 0; i < fromDump.size(); ++i) {
    ASSERT_EQ(fromDump[i], fromText[i]) << "state " << i;
    // On the virtual clock time moves only by the waits; each change may add 1 ns.
    EXPECT_GE(static_cast<double>(timeOf[i]), waitedNs[i] - 0.5) << "state " << i;
    // The 0.5 in the lower bound absorbs rounding in the sum; the upper bound leaves room for a
    // thousand changes of 1 ns.
    EXPECT_LE(static_cast<double>(timeOf[i]), waitedNs[i] + 1000) << "state " << i;
  }

  for (size_t s = 0; s < std::size(kSteps); ++s) {
    const Step& expected = kSteps[s];
    const Levels& shown = fromDump[statesAfter[s] - 1];
    SCOPED_TRACE(expected.what);
    EXPECT_EQ(LatchValue(shown, kSignalWires), expected.signal);
    EXPECT_EQ(LatchValue(shown, kSocketWires), expected.socket);
    EXPECT_EQ(BusValue(shown, "dataLatch", 8), expected.dataLatch);
    EXPECT_EQ(shown.at("programmer.programmerEnable"), expected.enable ? "1" : "0");
    EXPECT_EQ(BusValue(shown, "addressCounter", 19), expected.counter);
    EXPECT_EQ(BusValue(shown, "deviceByte", 8), expected.deviceByte);
  }

  // Each finding is an event, as the text trace has a line for it.
  int64_t textFindings = 0;
  for (const std::string& line : text) textFindings += line.rfind("! ", 0) == 0;
  const VcdVariable* violation = dump.Find("programmer.violation");
  ASSERT_NE(violation, nullptr);
  int64_t events = 0;
  for (const VcdChange& change : dump.changes) events += change.id == violation->id;
  // Pins the number itself, as equal counts alone would also hold if both traces missed the
  // finding.
  EXPECT_EQ(textFindings, 1);
  EXPECT_EQ(events, textFindings);
  EXPECT_EQ(simFindings, 1);
}

TEST_F(Waveform, EachStepOfALatchPulseHasATimeOfItsOwn) {
  Context ctx = Traced();
  ResetProgrammer(ctx);
  ResetAddressCounter(ctx);
  ClockAddress(ctx);
  Finish();
  VcdDump dump = ReadDump();
  const VcdVariable* clock = dump.Find("programmer.SignalLatch.counterClock");
  ASSERT_NE(clock, nullptr);
  std::vector<std::pair<uint64_t, std::string>> edges;
  for (const VcdChange& change : dump.changes) {
    if (change.id == clock->id) edges.emplace_back(change.time, change.value);
  }
  ASSERT_EQ(edges.size(), 4u);  // x, 0 from the reset, then the clock's rise and fall
  EXPECT_EQ(edges[2].second, "1");
  EXPECT_EQ(edges[3].second, "0");
  // Virtual time moves only by waits, so without the extra 1 ns two changes with no wait between
  // them would share one time and the pulse would have no width.
  EXPECT_LT(edges[2].first, edges[3].first);
  // The counter steps on the rising edge and at the same time: 0 one nanosecond earlier, 1 at the
  // edge.
  EXPECT_EQ(BusValue(dump.ValuesAt(edges[2].first - 1), "addressCounter", 19), 0);
  EXPECT_EQ(BusValue(dump.ValuesAt(edges[2].first), "addressCounter", 19), 1);
}

TEST_F(Waveform, DuringAnOperationWritesOnlyBetweenBytes) {
  port_->NoteOperation(OperationPoint::Start);
  // programmerEnable on and off: a change at every write.
  for (int i = 0; i < 20000; ++i) port_->WriteControl(0x378, (i & 1) ? 0x04 : 0x0C);
  EXPECT_TRUE(Contents(vcdPath_).empty());
  port_->NoteOperation(OperationPoint::BetweenBytes);
  EXPECT_FALSE(Contents(vcdPath_).empty());
  port_->NoteOperation(OperationPoint::End);
}

// The emergency handler's writes reach the file at once, without a flush, and the lines
// they leave are the idle ones.
TEST_F(Waveform, TheEmergencyIdleIsWrittenStraightAway) {
  Context ctx = Traced();
  ResetProgrammer(ctx);
  SetProgrammerEnable(ctx, true);
  SetVpp(ctx, true);
  port_->NoteOperation(OperationPoint::Start);  // nothing is written out from here
  // Leaves the program line low with the voltage on, so the idle values checked below can come
  // only from the handler's writes.
  SetProgramLine(ctx, 0);
  WriteEmergencyIdle(*port_, 0x378, ctx.state.signalShadow, ctx.state.socketShadow);
  VcdDump dump;
  std::string error;
  // There is no Finish here: the dump is read while the sink is still open, so it must parse as
  // far as it has been written.
  ASSERT_TRUE(ReadVcd(Contents(vcdPath_), dump, error)) << error;
  const Levels last = dump.ValuesAt(dump.times.back());
  EXPECT_EQ(LatchValue(last, kSignalWires), 0x81);
  EXPECT_EQ(last.at("programmer.programmerEnable"), "0");
  EXPECT_EQ(BusValue(last, "dataLatch", 8), 0);
}

// Another base is another port: its lines are unknown until it sets them.
TEST(WaveformBase, AChangeOfBaseStartsFromUnknownLines) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("velkor_vcd_base_" + std::to_string(getpid()) + ".vcd"))
                               .string();
  VirtualClock clock;
  {
    std::string error;
    auto sink = TraceSink::Open(path, error, TraceFileMode::Replace);
    ASSERT_NE(sink, nullptr) << error;
    VcdPort port(std::make_unique<RecordingPort>(), sink, clock);
    port.ReadControl(0x378);
    port.WriteData(0x378, 0x81);
    // Bit 1 going low and high again latches 0x81, the same pattern as 06, 04, 06 in a text trace
    // but with bit 3 set; this makes programLine 1.
    for (uint8_t control : {0x0E, 0x0C, 0x0E}) port.WriteControl(0x378, control);
    port.WriteData(0x278, 0x00);
  }
  VcdDump dump;
  std::string error;
  ASSERT_TRUE(ReadVcd(Contents(path), dump, error)) << error;
  std::filesystem::remove(path);
  ASSERT_GE(dump.times.size(), 3u);
  const char* programLine = "programmer.SignalLatch.programLine";
  // The last time is the write to 0x278; the one before it still shows the lines of the old base.
  EXPECT_EQ(dump.ValuesAt(dump.times[dump.times.size() - 2]).at(programLine), "1");
  EXPECT_EQ(dump.ValuesAt(dump.times.back()).at(programLine), "x");
}

}  // namespace
