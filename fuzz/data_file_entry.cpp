// The data file fuzz entry. What must hold for any file: a load fills the image from
// address 0 with the file's bytes and leaves the rest blank (a failed read leaves only
// bytes of the file or blanks), and a save after a good load writes the device's part
// of the image, no more than the image holds, exactly as loaded.
#include "fuzz/data_file_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "buffer/crc.h"
#include "files/data_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/faulty_file_system.h"
#include "platform/test_platform.h"

namespace {

constexpr uint8_t kBlank = 0xFF;

struct SetUp {
  uint8_t sizeCode = 13;
  uint8_t lastBlock = 63;
  int64_t readFailsAfter = -1;
};

// Reads the set-up bytes off the front of the input.
SetUp ReadSetUp(const uint8_t*& data, size_t& size) {
  SetUp setUp;
  if (size == 0) return setUp;
  uint8_t options = *data++;
  --size;
  static constexpr uint8_t kLastBlocks[] = {63, 31, 1, 0};
  setUp.sizeCode = static_cast<uint8_t>(13 + (options & 0x07) % 7);
  setUp.lastBlock = kLastBlocks[(options >> 3) & 0x03];
  if ((options & 0x20) && size > 0) {
    setUp.readFailsAfter = static_cast<int64_t>(*data++) * 1024;
    --size;
  }
  return setUp;
}

uint8_t ImageByte(const ProgramState& s, size_t address) {
  return (*s.DataBuffer[address / kBlockSize])[address % kBlockSize];
}

// After a failed read every byte of the image is the file's byte or blank.
std::string CheckPartialImage(const ProgramState& s, const uint8_t* data, size_t size) {
  size_t capacity = static_cast<size_t>(BufferCapacity(s));
  for (size_t i = 0; i < capacity; ++i) {
    uint8_t byte = ImageByte(s, i);
    if (byte != kBlank && (i >= size || byte != data[i])) {
      return "image byte " + std::to_string(i) + " is neither the file's nor blank";
    }
  }
  return "";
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
  auto memory = std::make_unique<MemoryFileSystem>();
  MemoryFileSystem& files = *memory;
  files.SetFile(kSeedDataFileName, MemoryFileSystem::Bytes(data, data + size));
  auto faulty = std::make_unique<FaultyFileSystem>(std::move(memory));
  faulty->readFailsAfter = setUp.readFailsAfter;
  auto t = std::make_unique<TestPlatform>(std::move(faulty));
  t->StartUpState();
  ProgramState& s = t->state;
  s.lastBlock = setUp.lastBlock;
  AllocateBuffer(s);
  FillBuffer(s);
  s.TypeLibrary[1].sizeCode = setUp.sizeCode;
  s.typeCount = 1;
  s.deviceIndex = 1;
  s.deviceBytes = 1 << setUp.sizeCode;
  s.endAddress = s.deviceBytes - 1;
  s.dataFileName = kSeedDataFileName;

  bool loaded = LoadDataFile(t->ctx, false);
  ComputeCrc(t->ctx);
  if (loaded != (s.lastMessage == "File loaded OK.")) return "the load's result and message differ";
  if (!loaded && s.lastMessage != "Error reading file.") return "load failed: " + s.lastMessage;
  std::string broken = FirstBroken({loaded ? CheckImageHolds(s, data, size)
                                           : CheckPartialImage(s, data, size),
                                    CheckStateBounds(s)});
  if (!broken.empty() || !loaded) return broken;

  t->keyboard.Type("Y");  // the file exists: overwrite it
  if (!SaveDataFile(t->ctx)) return "save failed: " + s.lastMessage;
  return CheckSaved(s, files);
}
