// The seed files and the invariant checks shared by the fuzz entries.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer/data_buffer.h"
#include "hardware/timing.h"

namespace {

// Size code 13 is 1 << 13 = 8192 bytes. A pulseWidth of 0 is how the seed types give the 0.1 ms
// pulse.
DeviceType EightKibType(std::string_view description, uint16_t pulseWidth, uint8_t vccVolts,
                        uint8_t pulseRetries, uint8_t finalPulseFactor, uint8_t algorithm) {
  DeviceType type;
  SetDescription(type, description);
  type.sizeCode = 13;
  SetPulseWidth(type, pulseWidth);
  type.vccVolts = vccVolts;
  type.pulseRetries = pulseRetries;
  type.finalPulseFactor = finalPulseFactor;
  type.algorithm = algorithm;
  type.manufacturerId = 0x89;
  type.deviceId = 0x02;
  return type;
}

}  // namespace

int RunFuzzEntry(FuzzEntry entry, const uint8_t* data, size_t size) {
  std::string broken = entry(data, size);
  if (broken.empty()) return 0;
  std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
  std::abort();
}

void ResetPlatform(TestPlatform& t, uint8_t lastBlock, bool blank) {
  // The name tables as a new image has them, made once.
  static const ProgramState kNamed = [] {
    ProgramState s;
    AllocateBuffer(s);
    return s;
  }();
  // Blocks not in use wait here between runs. After a run with lastBlock 3, one with lastBlock 0
  // takes a single block back and leaves three for later.
  static BlockTable spare;
  BlockTable& blocks = t.state.DataBuffer;
  // This must come before the state is replaced: the assignment would otherwise free the blocks
  // the table still owns.
  for (int i = 0; i < kMaxBlocks; ++i) {
    if (blocks[i]) spare[i] = std::move(blocks[i]);
  }
  t.state = ProgramState();
  // The new state has not been through AllocateBuffer, so the names it would have made are copied
  // from kNamed.
  t.state.sizeNames = kNamed.sizeNames;
  t.state.algorithmNames = kNamed.algorithmNames;
  t.state.lastBlock = lastBlock;
  for (int i = 0; i <= lastBlock; ++i) {
    // A reused block still has the last run's bytes, which is why FillBuffer follows unless the
    // caller fills the image itself.
    blocks[i] = spare[i] ? std::move(spare[i]) : std::make_unique<BufferBlock>();
  }
  if (blank) FillBuffer(t.state);
  // Assigning new values keeps each object at its address, so references to them stay good from
  // run to run.
  t.console = Console();
  t.keyboard = ScriptedKeyboard();
  t.clock = VirtualClock();
  t.tone = CountingTone();
  t.memory = FixedMemory();
  ProgramState& s = t.state;
  s.ColorScheme = {15, 15, 9, 7, 11, 14};
  s.portBase = 0x378;
  s.deviceBytes = 1;
  t.console.SetForeground(15);
  t.console.SetBackground(9);
}

uint32_t StridingTicks::ReadTicks() {
  // The cast drops the fraction and the 1 makes up for it, so a step is slightly over half a tick
  // and two readings in a row move the count on by at least one.
  clock_.AdvanceUs(static_cast<uint64_t>(1e6 / kTicksPerSecond / 2) + 1);
  // The count comes from the clock's total time, not from the number of readings, so time spent
  // elsewhere on the same clock counts too.
  return static_cast<uint32_t>(static_cast<double>(clock_.NowUs()) * kTicksPerSecond / 1e6);
}

std::vector<DeviceType> SeedDeviceTypes() {
  return {
      EightKibType("2764 1 ms pulse", 1, 5, 10, 0, 0),
      EightKibType("2764A 0.1 ms pulse at 6V", 0, 6, 25, 3, 0),
      EightKibType("27C64 read-back only", 2, 5, 1, 0, 1),
      EightKibType("2764 multiple verify", 1, 6, 3, 1, 2),
  };
}

MemoryFileSystem::Bytes TypeFileBytes(const std::vector<DeviceType>& types) {
  MemoryFileSystem::Bytes bytes(types.size() * kDeviceTypeRecordSize);
  for (size_t i = 0; i < types.size(); ++i) {
    // Each record is the raw start of a DeviceType in memory, so the struct's layout is the file's
    // layout, and a change to its fields changes the file.
    std::memcpy(bytes.data() + i * kDeviceTypeRecordSize, &types[i], kDeviceTypeRecordSize);
  }
  return bytes;
}

const MemoryFileSystem::Bytes& SeedDataFile() {
  static const MemoryFileSystem::Bytes kBytes = [] {
    MemoryFileSystem::Bytes bytes(kBlockSize);
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Mostly a counting pattern, with blank stretches a programmer skips over.
      bytes[i] = (i % 512) < 64 ? 0xFF : static_cast<uint8_t>(i * 7);
    }
    return bytes;
  }();
  return kBytes;
}

void AddSeedFiles(MemoryFileSystem& files) {
  static const MemoryFileSystem::Bytes kTypeFile = TypeFileBytes(SeedDeviceTypes());
  files.SetFile("TYPEFILE.VLK", kTypeFile);
  files.SetFile(kSeedDataFileName, SeedDataFile());
  files.AddDirectory("IMAGES");
}

std::string CheckAddressRange(const ProgramState& s) {
  // The pair 0..0 needs its own test, since the strict comparison below rejects equal addresses.
  // For 8192 bytes, 0..8191 passes, while 0..8192 and 5..5 do not.
  if (s.startAddress == 0 && s.endAddress == 0) return "";
  if (s.startAddress < s.endAddress && s.endAddress < s.deviceBytes) return "";
  return "address range " + std::to_string(s.startAddress) + ".." +
         std::to_string(s.endAddress) + " of a device of " + std::to_string(s.deviceBytes) +
         " bytes";
}

std::string CheckStateBounds(const ProgramState& s) {
  if (s.typeCount < 0 || s.typeCount > kMaxDeviceTypes) {
    return "typeCount " + std::to_string(s.typeCount);
  }
  if (s.deviceIndex < 0 || s.deviceIndex > s.typeCount) {
    return "deviceIndex " + std::to_string(s.deviceIndex) + " of " +
           std::to_string(s.typeCount) + " types";
  }
  // This bound has to be tested before the loop, which uses lastBlock to index the table. Index 0
  // for the device passes above, as it means no type is selected.
  if (s.lastBlock >= kMaxBlocks) return "lastBlock " + std::to_string(s.lastBlock);
  for (int block = 0; block <= s.lastBlock; ++block) {
    if (!s.DataBuffer[block]) return "block " + std::to_string(block) + " missing";
  }
  if (s.dataFileName.size() > 255) {
    return "dataFileName of " + std::to_string(s.dataFileName.size()) + " characters";
  }
  return "";
}

std::string CheckScreen(const Console& console, uint64_t* checkedVersion) {
  int column = console.CursorColumn();
  int row = console.CursorRow();
  if (column < 1 || column > Console::kColumns || row < 1 || row > Console::kRows) {
    return "cursor at column " + std::to_string(column) + ", row " + std::to_string(row);
  }
  if (console.Attribute() & 0x80) return "current attribute with the blink bit";
  // Only the scan of the cells is skipped for a known version; the cursor and the current
  // attribute are tested on every call.
  if (checkedVersion && *checkedVersion == console.Version()) return "";
  for (int r = 1; r <= Console::kRows; ++r) {
    for (int c = 1; c <= Console::kColumns; ++c) {
      if (console.At(c, r).attribute & 0x80) {
        return "blink bit at column " + std::to_string(c) + ", row " + std::to_string(r);
      }
    }
  }
  // Reached only after a clean scan, so a screen with a blink bit is scanned and reported again at
  // the next call.
  if (checkedVersion) *checkedVersion = console.Version();
  return "";
}

std::string CheckImageHolds(const ProgramState& s, const uint8_t* bytes, size_t size) {
  static const BufferBlock kBlank = [] {
    BufferBlock block;
    block.fill(0xFF);
    return block;
  }();
  // Each block is compared in two parts. With size kBlockSize + 10, block 0 must match the file in
  // full, block 1 in its first 10 bytes with the rest blank, and later blocks must be all blank.
  // Blocks 0..lastBlock must be allocated, and file bytes past the last block are not looked at.
  for (int block = 0; block <= s.lastBlock; ++block) {
    const uint8_t* have = s.DataBuffer[block]->data();
    size_t start = static_cast<size_t>(block) * kBlockSize;
    // The test of start keeps size - start from wrapping round to a huge count for blocks beyond
    // the file.
    size_t fromFile = start < size ? std::min<size_t>(kBlockSize, size - start) : 0;
    if (fromFile > 0 && std::memcmp(have, bytes + start, fromFile) != 0) {
      return "image block " + std::to_string(block) + " differs from the file";
    }
    if (std::memcmp(have + fromFile, kBlank.data(), kBlockSize - fromFile) != 0) {
      return "image block " + std::to_string(block) + " is not blank beyond the file";
    }
  }
  return "";
}

// The caller's list is worked out in full, left to right, before this runs, so checks with side
// effects take place even when an earlier one failed. The order only decides which text is
// reported.
std::string FirstBroken(std::initializer_list<std::string> checks) {
  for (const std::string& check : checks) {
    if (!check.empty()) return check;
  }
  return "";
}
