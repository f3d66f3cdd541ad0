// The type library: loading TYPEFILE.VLK, saving it, and making one entry the
// current device.
#pragma once

#include <cstdint>
#include <string>

#include "core/context.h"

constexpr const char* kTypeFileName = "TYPEFILE.VLK";

// Fills slot 0 (no device) and slots 1..typeCount from the library file (typeLibraryFile,
// or TYPEFILE.VLK here); a missing or unreadable file leaves the library empty. Notes
// what the current directory's TYPEFILE.VLK is (typeFileSeen), whichever file was read.
void LoadTypeLibrary(Context& ctx);
// The name of the file the library was read from, as the operator should see it.
std::string TypeLibraryFileName(const ProgramState& state);
// Replaces TYPEFILE.VLK with entries 1..typeCount; the old file stays intact unless
// every record was written. When the file is not what was noted at start-up or at the
// last save, asks first, and on No leaves it ("Type file not saved."). Shows the outcome
// on the message row; false on any failure or refusal.
bool SaveTypeLibrary(Context& ctx);
// Makes slot n (0..typeCount) the current device: its parameters, size and the whole
// address range.
void SelectDeviceType(Context& ctx, int16_t n);
// 2 to the power n, by doubling; saturates at 2^30 so no size code can overflow.
int32_t PowerOfTwo(uint8_t n);
