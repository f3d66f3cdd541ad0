// The TYPEFILE.VLK the build makes from the table of standard device types, read by
// the program's own loader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "devicetypes/type_library.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

struct Expected {
  const char* description;
  uint8_t sizeCode;
  uint16_t pulseWidth;
  uint8_t finalPulseFactor;
};

// Every type: Vcc 6 V, 25 attempts, algorithm 0, IDs 00.
constexpr Expected kStandardTypes[] = {
    {"27C64 8Kx8 CMOS 0.1ms pulse", 13, 0, 0},    {"2764A 8Kx8 NMOS 1ms pulse", 13, 1, 3},
    {"27C128 16Kx8 CMOS 0.1ms pulse", 14, 0, 0},  {"27128A 16Kx8 NMOS 1ms pulse", 14, 1, 3},
    {"27C256 32Kx8 CMOS 0.1ms pulse", 15, 0, 0},  {"27256 32Kx8 NMOS 1ms pulse", 15, 1, 3},
    {"27C512 64Kx8 CMOS 0.1ms pulse", 16, 0, 0},  {"27512 64Kx8 NMOS 1ms pulse", 16, 1, 3},
    {"27C010 128Kx8 CMOS 0.1ms pulse", 17, 0, 0}, {"27C020 256Kx8 CMOS 0.1ms pulse", 18, 0, 0},
    {"27C040 512Kx8 CMOS 0.1ms pulse", 19, 0, 0},
};

TEST(StandardTypes, TheBuiltTypeFileLoadsWithEveryStandardDevice) {
  // Opened in binary mode because the records are raw bytes that no line end conversion may alter.
  std::ifstream in(VELKOR_TYPE_FILE, std::ios::binary);
  ASSERT_TRUE(in) << VELKOR_TYPE_FILE;
  MemoryFileSystem::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  constexpr size_t kCount = std::size(kStandardTypes);
  // Eleven records of 45 bytes make 495. An exact match rules out a missing, extra or cut record
  // before the loader runs.
  ASSERT_EQ(bytes.size(), kCount * kDeviceTypeRecordSize);
  // The platform takes ownership in the constructor call below, so nothing here deletes it. The
  // file has to be in place before LoadTypeLibrary reads it.
  auto* files = new MemoryFileSystem;
  files->SetFile("TYPEFILE.VLK", bytes);
  TestPlatform t{std::unique_ptr<FileSystem>(files)};
  t.StartUpState();
  LoadTypeLibrary(t.ctx);
  // Stops on a wrong count, as the loop would otherwise index past the end of the table.
  ASSERT_EQ(t.state.typeCount, static_cast<int>(kCount));
  for (int k = 1; k <= t.state.typeCount; ++k) {
    // The library counts its types from 1, the table from 0.
    const Expected& e = kStandardTypes[k - 1];
    const DeviceType& type = t.state.TypeLibrary[k];
    EXPECT_EQ(Description(type), e.description) << k;
    EXPECT_EQ(type.sizeCode, e.sizeCode) << e.description;
    EXPECT_EQ(PulseWidth(type), e.pulseWidth) << e.description;
    EXPECT_EQ(type.finalPulseFactor, e.finalPulseFactor) << e.description;
    EXPECT_EQ(type.vccVolts, 6) << e.description;
    EXPECT_EQ(type.pulseRetries, 25) << e.description;
    EXPECT_EQ(type.algorithm, 0) << e.description;
    EXPECT_EQ(type.manufacturerId, 0) << e.description;
    EXPECT_EQ(type.deviceId, 0) << e.description;
    SelectDeviceType(t.ctx, static_cast<int16_t>(k));
    // Selecting a type sets the device size to two to the power of its size code: 13 gives 8192
    // bytes, 19 gives 524288.
    EXPECT_EQ(t.state.deviceBytes, 1 << e.sizeCode) << e.description;
  }
}

}  // namespace
