// Random images saved as Intel HEX or S-records and loaded again come back exactly.
#include <gtest/gtest.h>

#include <random>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

// The quotient picks the block and the remainder the byte in it. It returns a reference, so the
// same helper writes the image and reads it back. It checks no bounds, so callers keep the address
// below BufferCapacity.
uint8_t& ByteAt(ProgramState& s, int64_t address) {
  return (*s.DataBuffer[address / kBlockSize])[address % kBlockSize];
}

// Runs of random bytes (with blanks among them) at random places in a blank buffer.
void RandomImage(ProgramState& s, std::mt19937& random) {
  FillBuffer(s);
  int64_t capacity = BufferCapacity(s);
  int runs = std::uniform_int_distribution<int>(0, 12)(random);
  // Runs may overlap, and a later one overwrites an earlier one, blanks included. With 0 runs the
  // whole image stays blank.
  for (int r = 0; r < runs; ++r) {
    int64_t start = std::uniform_int_distribution<int64_t>(0, capacity - 1)(random);
    int64_t length = std::uniform_int_distribution<int64_t>(1, 3000)(random);
    // A run is cut at the end of the buffer: one starting at capacity - 1 writes a single byte
    // whatever its length.
    for (int64_t p = start; p < std::min(capacity, start + length); ++p) {
      // Values 256 to 299 turn into 0xFF, as 255 is already, so about 45 bytes in 300 are blanks
      // inside a run.
      uint32_t value = random() % 300;
      ByteAt(s, p) = value >= 256 ? 0xFF : static_cast<uint8_t>(value);
    }
  }
}

TEST(TextDataFileRoundTrip, RandomImagesAndSizesComeBackExactly) {
  std::mt19937 random(20261222);
  const char* names[] = {"TRIP.HEX", "TRIP.S19", "trip.mcs", "trip.srec"};
  for (int round = 0; round < 32; ++round) {
    // The platform's unique_ptr takes ownership. The raw pointer is kept only to set freeBytes
    // before that.
    auto* memory = new MemoryFileSystem;
    memory->freeBytes = INT32_MAX;
    TestPlatform t{std::unique_ptr<FileSystem>(memory)};
    t.StartUpState();
    ProgramState& s = t.state;
    // lastBlock is the highest block index, so the buffer has 64 or 32 blocks.
    s.lastBlock = random() % 2 ? 63 : 31;
    AllocateBuffer(s);
    s.TypeLibrary[1].sizeCode = static_cast<uint8_t>(13 + random() % 7);
    s.typeCount = 1;
    SelectDeviceType(t.ctx, 1);
    RandomImage(s, random);
    std::vector<uint8_t> before;
    for (int64_t p = 0; p < BufferCapacity(s); ++p) before.push_back(ByteAt(s, p));
    s.dataFileName = names[round % 4];
    ASSERT_TRUE(SaveDataFile(t.ctx)) << round;

    // Every block is overwritten first, so data left in memory cannot pass for loaded data.
    for (int i = 0; i <= s.lastBlock; ++i) s.DataBuffer[i]->fill(static_cast<uint8_t>(random()));
    ASSERT_TRUE(LoadDataFile(t.ctx, false)) << round << ": " << s.lastMessage;
    EXPECT_EQ(s.lastMessage, "File loaded OK.") << round;
    int64_t saved = std::min<int64_t>(s.deviceBytes, BufferCapacity(s));
    for (int64_t p = 0; p < BufferCapacity(s); ++p) {
      // Bytes past the device size are not saved, and loading must blank them. With saved at 8192,
      // byte 8191 must equal before[8191], but byte 8192 must be 0xFF whatever it held before.
      ASSERT_EQ(ByteAt(s, p), p < saved ? before[p] : 0xFF) << round << " at " << p;
    }
  }
}

}  // namespace
