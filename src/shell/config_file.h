// CONFIG.VLK: the port base, the device type index, the data file name and the ID
// check, four text lines kept from one run to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/context.h"

constexpr const char* kConfigFileName = "CONFIG.VLK";

// The four settings as CONFIG.VLK holds them, read but not yet applied.
struct ConfigSettings {
  uint16_t portBase = 0x378;
  int16_t deviceIndex = 0;
  std::string dataFileName;
  bool idCheck = false;
};

// The settings of CONFIG.VLK, each line read as LoadConfig reads it; nothing when there
// is no readable file. Selects, loads and changes nothing.
std::optional<ConfigSettings> ReadConfig(Context& ctx);

// Reads CONFIG.VLK, if there is one: sets the four settings, selects the stored device
// type, and loads the stored data file (or blanks the buffer when there is none). A
// line that holds no number in its range leaves that setting at its start-up value.
void LoadConfig(Context& ctx);
// Replaces CONFIG.VLK with the four settings, lines ended by CR LF. The old file stays
// whole unless the new one was written completely; false when it could not be.
bool SaveConfig(Context& ctx);
