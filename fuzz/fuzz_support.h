// What the fuzz entries share: the seed device types and data file they put in the
// in-memory file system, the invariant checks on the state and the screen, and the
// step that turns a broken invariant into a crash the fuzzer records. Builds with or
// without the fuzzer's instrumentation; nothing here depends on libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_type.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"
#include "core/program_state.h"

// The body of a fuzz target: runs one input, returns the first broken invariant in a
// line of text, or the empty text when every one held.
using FuzzEntry = std::string (*)(const uint8_t* data, size_t size);

// For the fuzzer's main: runs the entry and aborts with the broken invariant on stderr.
int RunFuzzEntry(FuzzEntry entry, const uint8_t* data, size_t size);

// Timer ticks on a virtual clock where each reading moves the clock on by half a tick,
// so the timer calibration ends after some 110 passes instead of thousands, and the
// calibrated loops come out a few iterations of some 27 us long: the 0.1 ms pulse four
// iterations, the 5 us settle wait none, which the clock then tops up. Both ways of
// spending a wait run, and a run spends little of its time calibrating.
class StridingTicks : public TickSource {
 public:
  explicit StridingTicks(VirtualClock& clock) : clock_(clock) {}
  uint32_t ReadTicks() override;

 private:
  VirtualClock& clock_;
};

// A platform made once per process and brought back for each run to what a new one
// with TestPlatform::StartUpImage would be: the state, screen, keys, clock and fakes afresh,
// the image blocks 0..lastBlock blank, the others absent. The blocks and the objects
// are kept between runs, so a run spends its time in the code under test rather than
// in allocating and clearing memory. The file system and port stay as the caller made
// them; the caller resets them. A caller that fills the image itself asks for no blanks.
void ResetPlatform(TestPlatform& t, uint8_t lastBlock, bool blank = true);

// A few 8 KiB device types that differ in pulse, supply, retries and algorithm.
std::vector<DeviceType> SeedDeviceTypes();
// The records of types as TYPEFILE.VLK holds them.
MemoryFileSystem::Bytes TypeFileBytes(const std::vector<DeviceType>& types);
// An 8 KiB image with a pattern in it, stored as this name; made once per process.
constexpr const char* kSeedDataFileName = "DATA.BIN";
const MemoryFileSystem::Bytes& SeedDataFile();
// Puts the seed type library, the seed data file and one subdirectory into files.
void AddSeedFiles(MemoryFileSystem& files);

// startAddress < endAddress < deviceBytes, or both addresses 0; empty when it holds.
std::string CheckAddressRange(const ProgramState& s);
// deviceIndex within the library, the library within its slots, the image's blocks
// allocated, the names within their length.
std::string CheckStateBounds(const ProgramState& s);
// The cursor on the screen and no attribute with the blink bit, in any cell or current.
// Given the console's version at the last clean check, the cells are scanned only when
// they may have changed since; the version is then kept for the next check.
std::string CheckScreen(const Console& console, uint64_t* checkedVersion = nullptr);

// The image holds size bytes from address 0 and is blank (0xFF) above them, up to the
// end of its last block.
std::string CheckImageHolds(const ProgramState& s, const uint8_t* bytes, size_t size);

// The first non-empty text of a list of checks.
std::string FirstBroken(std::initializer_list<std::string> checks);
