// Shared by the device type tests: a test platform on a real directory whose file
// system fails on demand, device type records built field by field, their raw bytes,
// and screen text for golden dumps (the cells of a row as UTF-8, the few PC
// frame and block characters these screens use spelled as their box-drawing look-alikes).
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/device_type.h"
#include "platform/console.h"
#include "support/screen_dump.h"
#include "testing/faulty_file_system.h"
#include "linux/posix_file_system.h"
#include "platform/temp_directory.h"
#include "testing/test_platform.h"

// A TestPlatform in the start-up state whose current directory is a fresh temporary
// one, reached through a FaultyFileSystem (faults) over the Linux file system.
struct TypeFileBench {
  TypeFileBench() { t.StartUpState(); }

  TempDirectory dir;
  FaultyFileSystem* faults = nullptr;
  TestPlatform t{Files()};

 private:
  std::unique_ptr<FileSystem> Files() {
    auto files = std::make_unique<FaultyFileSystem>(std::make_unique<PosixFileSystem>(dir.Path()));
    faults = files.get();
    return files;
  }
};

// What start-up notes of the library file, for a file a test has put in place.
inline void NoteTypeFile(TypeFileBench& b) {
  b.t.state.typeFileSeen = b.t.ctx.files.Identify("TYPEFILE.VLK");
}

// The fields of a record in the order the editor shows them.
struct TypeFields {
  std::string_view description = "";
  uint8_t sizeCode = 14;
  uint16_t pulseWidth = 1;
  uint8_t vccVolts = 5;
  uint8_t pulseRetries = 10;
  uint8_t finalPulseFactor = 0;
  uint8_t algorithm = 0;
  uint8_t manufacturerId = 0;
  uint8_t deviceId = 0;
};

inline DeviceType MakeType(const TypeFields& f) {
  DeviceType type;
  SetDescription(type, f.description);
  type.sizeCode = f.sizeCode;
  SetPulseWidth(type, f.pulseWidth);
  type.vccVolts = f.vccVolts;
  type.pulseRetries = f.pulseRetries;
  type.finalPulseFactor = f.finalPulseFactor;
  type.algorithm = f.algorithm;
  type.manufacturerId = f.manufacturerId;
  type.deviceId = f.deviceId;
  return type;
}

// The 45 bytes of a record as they stand in memory and in the file.
inline std::string RecordBytes(const DeviceType& type) {
  std::string bytes(kDeviceTypeRecordSize, '\0');
  std::memcpy(bytes.data(), &type, kDeviceTypeRecordSize);
  return bytes;
}

// The characters of columns [column, column + length) of a row, as UTF-8.
inline std::string ScreenText(const Console& console, int column, int row, int length) {
  return ScreenTextUtf8(console, column, row, length);
}

// A whole row (80 columns) as above.
inline std::string ScreenRow(const Console& console, int row) {
  return ScreenText(console, 1, row, Console::kColumns);
}
