// ProgramState: everything the program remembers, in one record. Every field starts at
// zero; start-up sets the start-up values in its fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/data_blocks.h"
#include "core/device_type.h"
#include "core/operation_outcome.h"
#include "core/questions.h"
#include "core/pulse_histogram.h"
#include "platform/file_system.h"

// The selected device type's parameters, copied out of the library on selection.
struct CurrentDeviceParameters {
  int16_t pulseWidth = 0;
  uint8_t vccVolts = 0;
  uint8_t algorithm = 0;
  uint8_t pulseRetries = 0;
  uint8_t finalPulseFactor = 0;
  uint8_t manufacturerId = 0;
  uint8_t deviceId = 0;
};

// Roles of the six ColorScheme entries.
namespace ColorRole {
constexpr int Normal = 0, Highlight = 1, Background = 2, HighlightBackground = 3;
constexpr int Title = 4, Frame = 5;
}  // namespace ColorRole

// How the port's register accesses have gone since a device command last claimed it.
struct PortHealth {
  // The system's error number of the access that failed; 0 while none has. A failed
  // port is written no more until the next device command claims it afresh.
  int error = 0;
  // A signal interrupted an access (which was then made again): a stop, as a quit is.
  bool interrupted = false;
};

struct ProgramState {
  // Settings kept in CONFIG.VLK.
  uint16_t portBase = 0;
  int16_t deviceIndex = 0;
  std::string dataFileName;
  bool idCheck = false;
  // The device file velkor-batch's --parport named, which messages then name instead
  // of portBase; empty: the port at portBase.
  std::string portDevice;

  // Device types.
  std::array<DeviceType, kTypeLibrarySlots> TypeLibrary{};
  int16_t typeCount = 0;
  // The file the library is read from; empty for TYPEFILE.VLK in the current directory.
  // The editor's save always writes the current directory's TYPEFILE.VLK.
  std::string typeLibraryFile;
  CurrentDeviceParameters CurrentDevice;
  uint8_t sizeCode = 0;
  int32_t deviceBytes = 0;
  // What TYPEFILE.VLK in the current directory was at start-up or after our last save.
  FileIdentity typeFileSeen;
  std::array<std::string, 20> sizeNames;
  std::array<std::string, 21> algorithmNames;

  // Addresses and outcomes.
  int32_t startAddress = 0;
  int32_t endAddress = 0;
  int32_t lastAddress = 0;
  uint16_t crc16 = 0;
  std::string lastMessage;
  OperationOutcome lastOutcome;  // set at every end of a device operation or file routine

  // Memory image.
  BlockTable DataBuffer;
  uint8_t lastBlock = 0;

  // Screen.
  std::array<uint8_t, 6> ColorScheme{};

  // Timing and progress.
  int32_t pulseLoopCount = 0;
  int32_t settleLoopCount = 0;
  uint8_t progressDivider = 0;
  Step progressStep = Step::BlankCheck;  // the step whose addresses the progress shows
  uint8_t signalShadow = 0;
  uint8_t socketShadow = 0;
  PortHealth portHealth;
  // The real widths of the last programming run's pulses.
  PulseHistogram pulseHistogram;
  // True from just before a programming pulse's program line falls to just after it
  // rises: the waits then leave the terminal alone.
  bool pulseOn = false;
};
