// Selecting a device type: copies its parameters into the state and derives the size
// and the address range. Records from files made elsewhere are used safely: the size
// cannot overflow and the pulse width keeps its meaning as nearly as a signed 16-bit
// value can.
#include "devicetypes/type_library.h"

#include <algorithm>

int32_t PowerOfTwo(uint8_t n) {
  int32_t value = 1;
  for (int i = 0; i < n && i < 30; ++i) value *= 2;
  return value;
}

void SelectDeviceType(Context& ctx, int16_t n) {
  ProgramState& s = ctx.state;
  const DeviceType& type = s.TypeLibrary[std::clamp<int>(n, 0, kTypeLibrarySlots - 1)];
  s.deviceIndex = n;
  s.sizeCode = type.sizeCode;
  s.deviceBytes = PowerOfTwo(type.sizeCode);
  // A stored width above 32767 would turn negative (a 0.1 ms pulse); hold the longest
  // width the field can carry instead.
  s.CurrentDevice.pulseWidth =
      static_cast<int16_t>(std::min<int>(PulseWidth(type), INT16_MAX));
  s.CurrentDevice.vccVolts = type.vccVolts;
  s.CurrentDevice.pulseRetries = type.pulseRetries;
  s.CurrentDevice.finalPulseFactor = type.finalPulseFactor;
  s.CurrentDevice.algorithm = type.algorithm;
  s.CurrentDevice.manufacturerId = type.manufacturerId;
  s.CurrentDevice.deviceId = type.deviceId;
  s.startAddress = 0;
  s.endAddress = s.deviceBytes - 1;
}
