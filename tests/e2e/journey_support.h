// Shared by the end-to-end journeys: a fresh directory per scenario, build/velkor started
// in it on the simulated programmer under the pseudo-terminal, keys as an xterm sends
// them, the status panel's values as the operator reads them, and the files a journey
// prepares and checks (images, type records, the CRC the panel must show).
#pragma once

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_type.h"
#include "e2e/pty_harness.h"
#include "platform/temp_directory.h"

namespace journey {

// Start-up calibrates the timer (about a second); a step is one short command; a whole
// 64 KiB chip takes seconds, and much longer under the sanitizers.
constexpr int kStartMs = 30000;
constexpr int kStepMs = 15000;
constexpr int kChipMs = 240000;

constexpr int32_t kChipBytes = 65536;

// Keys as the terminal sends them.
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kBackspace = "\x7f";

// Rows of the main screen.
constexpr int kMessageRow = 24;
constexpr int kLastMessageRow = 22;

// A device image with no blank (0xFF) byte in it, so every programmed byte shows.
inline std::string Image(int32_t bytes) {
  std::string image(static_cast<size_t>(bytes), '\0');
  for (int32_t k = 0; k < bytes; ++k) image[k] = static_cast<char>((k * 7 + (k >> 8) + 3) % 255);
  return image;
}

// CRC-16/XMODEM, bit by bit, to check the checksum the panel shows.
inline uint16_t Xmodem(std::string_view bytes) {
  uint16_t crc = 0;
  for (char c : bytes) {
    crc = static_cast<uint16_t>(crc ^ (static_cast<uint8_t>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// CRC-32 as zip gives it, bit by bit.
inline uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// The bytes added up, modulo 65536.
inline uint16_t Sum16(std::string_view bytes) {
  uint32_t sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  return static_cast<uint16_t>(sum);
}

// value as lower-case hex of exactly digits digits, as the screens show numbers.
inline std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

// The outcome line's fields of the checksums of bytes: "crc=...\tcrc32=...\tsum16=...".
inline std::string SumFields(std::string_view bytes) {
  return "crc=" + Hex(Xmodem(bytes), 4) + "\tcrc32=" + Hex(Crc32(bytes), 8) + "\tsum16=" +
         Hex(Sum16(bytes), 4);
}

// One TYPEFILE.VLK record: 5 V unless asked, no final pulse, Quick Pulse, identifiers 0.
inline std::string TypeRecord(std::string_view description, uint8_t sizeCode,
                              uint16_t pulseWidth, uint8_t pulseRetries = 10,
                              uint8_t vccVolts = 5) {
  DeviceType type;
  SetDescription(type, description);
  type.sizeCode = sizeCode;
  SetPulseWidth(type, pulseWidth);
  type.vccVolts = vccVolts;
  type.pulseRetries = pulseRetries;
  return std::string(reinterpret_cast<const char*>(&type), sizeof type);
}

inline std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// One scenario: its directory, and the program run in it (again, after a quit).
class Scenario {
 public:
  // The environment of every run: the simulated programmer with a 64 KiB chip kept in
  // chip.bin that programs at the 5 V of TypeRecord's types, strict, so any broken
  // rule of the hardware fails the exit status, plus the scenario's own settings,
  // which replace those of the same name.
  std::vector<std::string> Environment() const {
    std::vector<std::string> environment = PtyHarness::DefaultEnvironment(dir.Path());
    for (const char* setting : {"VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
                                "VELKOR_SIM_SIZE=64K", "VELKOR_SIM_VCC=5",
                                "VELKOR_SIM_STRICT=1"}) {
      const std::string name(setting, std::strchr(setting, '=') + 1);
      const bool replaced = std::any_of(settings.begin(), settings.end(), [&](auto& own) {
        return own.rfind(name, 0) == 0;
      });
      if (!replaced) environment.push_back(setting);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
  }

  // Starts the program and waits until the main menu and its panel are drawn.
  bool Start() {
    pty = std::make_unique<PtyHarness>();
    if (!pty->Start(VELKOR_BINARY, {}, Environment(), dir.Path())) return false;
    return pty->WaitUntil([&] { return pty->Row(kLastMessageRow).find("Last Message : ") == 4; },
                          kStartMs);
  }

  void Type(std::string_view keys) { pty->Send(keys); }
  bool WaitForText(std::string_view text, int timeoutMs = kStepMs) {
    return pty->WaitForText(text, timeoutMs);
  }
  // The value of the panel's "Last Message : " line.
  std::string LastMessage() const { return TrimRight(pty->Text(20, kLastMessageRow, 61)); }
  bool WaitForMessage(std::string_view message, int timeoutMs = kStepMs) {
    return pty->WaitUntil([&] { return LastMessage() == message; }, timeoutMs);
  }
  // Types keys and waits until the panel's last message is the one given.
  bool Press(std::string_view keys, std::string_view message, int timeoutMs = kStepMs) {
    Type(keys);
    return WaitForMessage(message, timeoutMs);
  }
  // The value of a panel line: rows 4 to 12 start at column 44, rows 14 to 20 at 48.
  std::string Panel(int row) const {
    int column = row <= 12 ? 44 : 48;
    return TrimRight(pty->Text(column, row, 79 - column));
  }
  std::string MessageRow() const { return TrimRight(pty->Row(kMessageRow)); }
  std::string Screen() const { return pty->ScreenText(); }

  // Q, and the program's end with exit code 0.
  bool Quit() {
    Type("q");
    return pty->WaitForExit(kStepMs) && pty->ExitCode() == 0;
  }

  TempDirectory dir;
  std::vector<std::string> settings;
  std::unique_ptr<PtyHarness> pty;
};

}  // namespace journey
