// Writes a type library file from a text table of device types: one type a line,
//   description | size code | Vcc | pulse width | retries | final pulse | algorithm | IDs
// with '#' lines and blank lines left out. Each type becomes one 45-byte record exactly
// as the program keeps it. Any line that does not fit the record stops the build.
//   velkor_make_type_file TABLE OUTPUT
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_type.h"

namespace {

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '|')) fields.push_back(Trimmed(field));
  return fields;
}

// A whole number of the base within [low, high]; false when the text is not one.
bool Number(const std::string& text, int base, long low, long high, long& value) {
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, base);
  return *end == '\0' && std::isxdigit(static_cast<unsigned char>(text[0])) && value >= low &&
         value <= high;
}

// The record a table line stands for; false with the reason when it does not fit.
bool ParseType(const std::string& line, DeviceType& type, std::string& reason) {
  std::vector<std::string> f = Fields(line);
  if (f.size() != 8) return reason = "needs 8 fields", false;
  if (f[0].empty() || f[0].size() > 35) return reason = "description of 1 to 35 characters", false;
  long size = 0, vcc = 0, pulse = 0, retries = 0, finalPulse = 0, algorithm = 0;
  long maker = 0, device = 0;
  std::string makerText, deviceText;
  std::istringstream(f[7]) >> makerText >> deviceText;
  if (!Number(f[1], 10, kFirstSizeCode, kLastSizeCode, size)) {
    return reason = "size code 13 to 19", false;
  }
  if (!Number(f[2], 10, 5, 6, vcc)) return reason = "Vcc 5 or 6", false;
  if (!Number(f[3], 10, 0, 99, pulse)) return reason = "pulse width 0 to 99", false;
  if (!Number(f[4], 10, 0, 99, retries)) return reason = "retries 0 to 99", false;
  if (!Number(f[5], 10, 0, 99, finalPulse)) return reason = "final pulse 0 to 99", false;
  constexpr long kLastAlgorithm = static_cast<long>(Algorithm::MultipleVerify);
  if (!Number(f[6], 10, 0, kLastAlgorithm, algorithm)) return reason = "algorithm 0 to 2", false;
  if (makerText.size() != 2 || deviceText.size() != 2 || !Number(makerText, 16, 0, 255, maker) ||
      !Number(deviceText, 16, 0, 255, device)) {
    return reason = "two IDs of two hexadecimal digits", false;
  }
  type = DeviceType{};
  SetDescription(type, f[0]);
  type.sizeCode = static_cast<uint8_t>(size);
  type.vccVolts = static_cast<uint8_t>(vcc);
  SetPulseWidth(type, static_cast<uint16_t>(pulse));
  type.pulseRetries = static_cast<uint8_t>(retries);
  type.finalPulseFactor = static_cast<uint8_t>(finalPulse);
  type.algorithm = static_cast<uint8_t>(algorithm);
  type.manufacturerId = static_cast<uint8_t>(maker);
  type.deviceId = static_cast<uint8_t>(device);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  std::vector<DeviceType> types;
  std::string line;
  for (int number = 1; std::getline(table, line); ++number) {
    std::string text = Trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    DeviceType type;
    std::string reason;
    if (!ParseType(text, type, reason)) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, reason.c_str());
      return 1;
    }
    types.push_back(type);
  }
  if (types.empty() || types.size() > static_cast<size_t>(kMaxDeviceTypes)) {
    std::fprintf(stderr, "%s: needs 1 to %d types\n", argv[1], kMaxDeviceTypes);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(types.data()),
            static_cast<std::streamsize>(types.size() * sizeof(DeviceType)));
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
