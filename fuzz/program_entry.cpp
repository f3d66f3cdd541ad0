// The whole-program fuzz entry: a rig of the platform fakes, the in-memory files and
// the simulator, a keyboard that checks the state at every key read, and the checks
// of what the end of the program must leave behind.
#include "fuzz/program_entry.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "devicetypes/type_library.h"
#include "fuzz/budgeted_port.h"
#include "fuzz/fuzz_keyboard.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/terminal_mirror.h"
#include "hardware/programmer_port.h"
#include "ports/sim_port.h"
#include "screen/screen_questions.h"
#include "platform/terminal_renderer.h"
#include "shell/startup.h"

namespace {

constexpr uint16_t kSimBase = 0x378;
constexpr int32_t kChipBytes = 8192;
constexpr int32_t kBadCell = 0x80;  // DATA.BIN holds 0x80 there
constexpr int64_t kLowMemory = 500000;
// The seed types' size: 256 bytes, so that a device operation walks few addresses.
constexpr uint8_t kSmallSizeCode = 8;
// Port accesses a run may make (some two whole operations on a 256-byte device, so
// a run costs a few milliseconds); then the program is asked to end, and must within
// kWindDownAccesses more, whatever the device's size and the start address.
constexpr int64_t kPortBudget = 20000;
constexpr int64_t kWindDownAccesses = 20000;

// The keys an input may type: the bytes after them are not read, so that no input
// runs long on key reads alone.
constexpr size_t kMaxKeys = 256;
// The key reads a terminal resized at every key is resized at each one.
constexpr int kEveryKeyResizes = 128;

// The terminal sizes a resizing terminal goes through, in turn.
constexpr TerminalSize kTerminalSizes[] = {
    {80, 25}, {40, 10}, {132, 43}, {1, 1}, {0, 0}, {79, 25}, {80, 24}, {200, 60},
};

// How the terminal behaves: its size stays, or changes every so many key reads.
enum class TerminalMode { Fixed, ResizedNowAndThen, Large, ResizedAtEveryKey };

struct SetUp {
  bool lowMemory;
  bool monochrome;
  bool config;
  bool badCell;
  int pulsesToProgram;
  TerminalMode terminal;
};

SetUp ReadSetUp(uint8_t options) {
  return {(options & 0x01) != 0,          (options & 0x02) != 0,
          (options & 0x04) != 0,          (options & 0x08) != 0,
          ((options >> 4) & 0x03) + 1,    static_cast<TerminalMode>(options >> 6)};
}

// The terminal's size at the given key read.
TerminalSize TerminalSizeAt(TerminalMode mode, int keyRead) {
  constexpr int kSizes = sizeof kTerminalSizes / sizeof kTerminalSizes[0];
  switch (mode) {
    case TerminalMode::Fixed: return kTerminalSizes[0];
    case TerminalMode::ResizedNowAndThen: return kTerminalSizes[(keyRead / 16) % kSizes];
    case TerminalMode::Large: return kTerminalSizes[2];
    case TerminalMode::ResizedAtEveryKey:
      // Every key for the first ones, then every fourth: each resize repaints the
      // whole terminal, and a long input would otherwise spend its run repainting.
      return kTerminalSizes[(keyRead < kEveryKeyResizes ? keyRead : keyRead / 4) % kSizes];
  }
  return kTerminalSizes[0];
}

bool FitsScreen(TerminalSize size) {
  return size.columns >= Console::kColumns && size.rows >= Console::kRows;
}

std::unique_ptr<SimPort> MakeSim(VirtualClock& clock, const SetUp& setUp) {
  SimSettings settings;
  settings.chipBytes = kChipBytes;
  settings.base = kSimBase;
  settings.pulsesToProgram = setUp.pulsesToProgram;
  if (setUp.badCell) settings.badCells.push_back(kBadCell);
  std::string error;
  return CreateSimPort(clock, settings, error);
}

// The seed types made small, then one of them at its 8 KiB (a size the socket knows)
// for an input that selects it.
const MemoryFileSystem::Bytes& ProgramTypeFile() {
  static const MemoryFileSystem::Bytes kBytes = [] {
    std::vector<DeviceType> types = SeedDeviceTypes();
    DeviceType full = types.front();
    for (DeviceType& type : types) type.sizeCode = kSmallSizeCode;
    types.push_back(full);
    return TypeFileBytes(types);
  }();
  return kBytes;
}

// Enough small files that the directory listing takes more than one page, with names
// longer than its column and names in UTF-8.
void AddListingFiles(MemoryFileSystem& files) {
  for (int i = 0; i < 24; ++i) {
    std::string contents(static_cast<size_t>(i) * 64, 'x');
    files.SetFile("IMAGE" + std::to_string(i) + ".BIN", contents);
  }
  files.SetFile("a name much longer than the listing shows.bin", "x");
  files.SetFile("gr\xc3\xbc\xc3\x9f" "e-\xe2\x82\xac.rom", "x");
}

// Everything the program runs on; the keyboard's check looks at all of it.
struct ProgramRig {
  ProgramRig(const SetUp& setUp, const uint8_t* keys, size_t keyCount)
      : terminal(setUp.terminal),
        renderer(console, mirror),
        keyboard(clock, keys, keyCount, [this] { CheckAtKey(); }),
        ticks(clock),
        sim(MakeSim(clock, setUp)),
        port(sim ? static_cast<PortIo&>(*sim) : absent, kPortBudget,
             [this] { keyboard.RequestQuit(); }),
        ctx{state, console, keyboard, clock, ticks, tone, memory, files, port, signals, questions} {
    if (setUp.lowMemory) memory.available = kLowMemory;
    AddSeedFiles(files);
    files.SetFile(kTypeFileName, ProgramTypeFile());
    AddListingFiles(files);
    if (setUp.config) files.SetFile("CONFIG.VLK", "888\r\n1\r\nDATA.BIN\r\n0\r\n");
    if (sim) sim->SetViolationSink([this](std::string_view line) { OnViolation(line); });
  }

  // A violation of the hardware's rules is a broken invariant while the selected type
  // fits the chip; with no type or another size it is the operator's doing, and only
  // counted.
  void OnViolation(std::string_view line) {
    if (state.deviceIndex == 0 || state.sizeCode != sim->SizeCode()) {
      ++mismatchedViolations;
      return;
    }
    if (broken.empty()) broken = "the simulator saw " + std::string(line);
  }

  // Shows the console on the mirror terminal as the real one would be shown before a
  // key is waited for; what it shows must be the console whenever the screen fits.
  std::string CheckTerminal() {
    mirror.size = TerminalSizeAt(terminal, keyReads++);
    renderer.Present();
    if (!mirror.OutOfBounds().empty()) return mirror.OutOfBounds();
    return FitsScreen(mirror.size) ? mirror.CheckMatches(console) : "";
  }

  // Runs at every key read: the first broken invariant is kept, and the program is
  // then asked to end so the run winds down at once.
  void CheckAtKey() {
    if (!broken.empty()) return;
    if (!console.CursorVisible()) cursorHidden = true;
    // The memory warning reads its key before the image exists.
    bool allocated = state.DataBuffer[0] != nullptr;
    broken = FirstBroken({
        CheckScreen(console, &screenVersion),
        CheckTerminal(),
        allocated ? CheckAddressRange(state) : "",
        allocated ? CheckStateBounds(state) : "",
        cursorHidden && console.CursorVisible() ? "the cursor showed while the program ran" : "",
        sim->ControlHighBitChanges() != 0 ? "control register bits 4..7 changed" : "",
    });
    if (!broken.empty()) keyboard.RequestQuit();
  }

  std::string CheckEnd(const RunOutcome& outcome);

  // The run ended within its bound: the port budget and a short wind-down after it.
  std::string CheckCost() const {
    if (port.Accesses() <= kPortBudget + kWindDownAccesses) return "";
    return std::to_string(port.Accesses() - kPortBudget) +
           " port accesses after the program was asked to end";
  }

  ProgramState state;
  Console console;
  TerminalMode terminal;
  TerminalMirror mirror;
  TerminalRenderer renderer;
  int keyReads = 0;
  uint64_t screenVersion = ~uint64_t{0};  // the console's version at the last clean check
  VirtualClock clock;
  FuzzKeyboard keyboard;
  StridingTicks ticks;
  CountingTone tone;
  FixedMemory memory;
  MemoryFileSystem files;
  std::unique_ptr<SimPort> sim;
  AbsentPort absent;
  BudgetedPort port;
  TestSignals signals;
  ScreenQuestions questions;
  Context ctx;
  std::string broken;
  bool cursorHidden = false;
  int64_t mismatchedViolations = 0;
};

// The programmer idle at the end, both in the shadows and in the simulated hardware.
std::string CheckIdleProgrammer(const ProgramState& state, SimPort& sim) {
  if (state.signalShadow != kIdleSignalLatch) {
    return "signalShadow " + std::to_string(state.signalShadow) + " at the end";
  }
  if (state.socketShadow & (SocketBit::WriteMode | 0x01)) {
    return "writeMode or socket line 0 on at the end";
  }
  if (sim.SignalLatch() != kIdleSignalLatch) return "the SignalLatch is not idle at the end";
  if (sim.SocketLatch() & (SocketBit::WriteMode | 0x01)) {
    return "the SocketLatch has writeMode or line 0 on at the end";
  }
  if (!(sim.ReadControl(kSimBase).value & ControlBit::ProgrammerOff) || sim.ProgrammerEnabled()) {
    return "the programmer is still enabled at the end";
  }
  return "";
}

// The screen a shell gets back: cleared in light grey on black, the cursor shown.
std::string CheckShellScreen(const Console& console) {
  if (!console.CursorVisible()) return "the cursor is hidden at the end";
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      if (!(console.At(column, row) == Cell{' ', 0x07})) return "the screen is not cleared";
    }
  }
  return "";
}

// The shut-down: the programmer idle, the shell's screen on the terminal too, the
// settings saved.
std::string ProgramRig::CheckEnd(const RunOutcome& outcome) {
  if (outcome.exitCode != 0) return "exit code " + std::to_string(outcome.exitCode);
  if (!outcome.farewell.empty()) return "ended with: " + outcome.farewell;
  if (files.File("CONFIG.VLK") == nullptr) return "CONFIG.VLK was not written";
  mirror.size = kTerminalSizes[0];
  renderer.Present();
  std::string shown = mirror.CheckMatches(console);
  return FirstBroken({CheckIdleProgrammer(state, *sim), CheckShellScreen(console),
                      shown.empty() ? "" : "at the end, " + shown, CheckScreen(console),
                      CheckAddressRange(state), CheckStateBounds(state), CheckCost()});
}

}  // namespace

std::string FuzzProgram(const uint8_t* data, size_t size) {
  SetUp setUp = ReadSetUp(size > 0 ? data[0] : 0);
  const uint8_t* keys = size > 0 ? data + 1 : data;
  size_t keyCount = std::min(size > 0 ? size - 1 : 0, kMaxKeys);
  auto rig = std::make_unique<ProgramRig>(setUp, keys, keyCount);
  if (!rig->sim) return "the simulator could not be made";
  std::vector<std::string> arguments;
  if (setUp.monochrome) arguments.push_back("M");
  RunOutcome outcome = RunVelkor(rig->ctx, arguments);
  if (!rig->broken.empty()) return rig->broken;
  return rig->CheckEnd(outcome);
}
