// The data file fuzz entry. What must hold for any file: a load fills the image from
// address 0 with the file's bytes and leaves the rest blank (a read that fails past a
// limit leaves the bytes before the limit), and a save after a good load writes the
// device's part of the image, no more than the image holds, exactly as loaded. Every
// check compares whole blocks; the image is two blocks unless the input asks for more.
#include "fuzz/data_file_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "files/data_file.h"
#include "fuzz/fuzz_support.h"
#include "testing/faulty_file_system.h"
#include "testing/test_platform.h"

namespace {

struct SetUp {
  uint8_t sizeCode = 13;
  uint8_t lastBlock = 1;
  int64_t readFailsAfter = -1;
  bool checksum = false;
};

// Reads the set-up bytes off the front of the input.
SetUp ReadSetUp(const uint8_t*& data, size_t& size) {
  SetUp setUp;
  if (size == 0) return setUp;
  uint8_t options = *data++;
  --size;
  static constexpr uint8_t kLastBlocks[] = {1, 0, 2, 3};
  setUp.sizeCode = static_cast<uint8_t>(13 + (options & 0x07) % 7);
  setUp.lastBlock = kLastBlocks[(options >> 3) & 0x03];
  setUp.checksum = (options & 0xC0) == 0xC0;
  if ((options & 0x20) && size > 0) {
    setUp.readFailsAfter = static_cast<int64_t>(*data++) * 1024;
    --size;
  }
  return setUp;
}

// The bytes a load leaves in the image: the file's, up to the image's end or a
// failing read's limit.
size_t BytesLoaded(const ProgramState& s, const SetUp& setUp, size_t size) {
  size_t loaded = std::min<size_t>(size, static_cast<size_t>(BufferCapacity(s)));
  if (setUp.readFailsAfter >= 0) {
    loaded = std::min<size_t>(loaded, static_cast<size_t>(setUp.readFailsAfter));
  }
  return loaded;
}

std::string CheckSaved(const ProgramState& s, const MemoryFileSystem& files) {
  const MemoryFileSystem::Bytes* saved = files.File(kSeedDataFileName);
  size_t expected = std::min<size_t>(static_cast<size_t>(s.deviceBytes),
                                     static_cast<size_t>(BufferCapacity(s)));
  if (saved == nullptr || saved->size() != expected) return "the saved file has a wrong size";
  for (size_t start = 0; start < expected; start += kBlockSize) {
    size_t count = std::min<size_t>(kBlockSize, expected - start);
    if (std::memcmp(saved->data() + start, s.DataBuffer[start / kBlockSize]->data(), count)) {
      return "saved block " + std::to_string(start / kBlockSize) + " differs from the image";
    }
  }
  return "";
}

}  // namespace

std::string FuzzDataFile(const uint8_t* data, size_t size) {
  SetUp setUp = ReadSetUp(data, size);
  // The platform is made once per process and reset for each run.
  static TestPlatform* const t = new TestPlatform(
      std::make_unique<FaultyFileSystem>(std::make_unique<MemoryFileSystem>()));
  auto memory = std::make_unique<MemoryFileSystem>();
  MemoryFileSystem& files = *memory;
  files.SetFile(kSeedDataFileName, MemoryFileSystem::Bytes(data, data + size));
  auto& faulty = static_cast<FaultyFileSystem&>(*t->files);
  faulty = FaultyFileSystem(std::move(memory));
  faulty.readFailsAfter = setUp.readFailsAfter;
  ResetPlatform(*t, setUp.lastBlock);
  ProgramState& s = t->state;
  s.TypeLibrary[1].sizeCode = setUp.sizeCode;
  s.typeCount = 1;
  s.deviceIndex = 1;
  s.deviceBytes = 1 << setUp.sizeCode;
  s.endAddress = s.deviceBytes - 1;
  s.dataFileName = kSeedDataFileName;

  bool loaded = LoadDataFile(t->ctx, false);
  if (setUp.checksum) ComputeCrc(t->ctx);
  if (loaded != (s.lastMessage == "File loaded OK.")) return "the load's result and message differ";
  if (!loaded && s.lastMessage != "Error reading file.") return "load failed: " + s.lastMessage;
  std::string broken = FirstBroken({CheckImageHolds(s, data, BytesLoaded(s, setUp, size)),
                                    CheckStateBounds(s)});
  if (!broken.empty() || !loaded) return broken;

  t->keyboard.Type("Y");  // the file exists: overwrite it
  if (!SaveDataFile(t->ctx)) return "save failed: " + s.lastMessage;
  return CheckSaved(s, files);
}
