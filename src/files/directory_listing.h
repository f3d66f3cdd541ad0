// The directory listing: every entry of the current directory, 22 to a page.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/screen_name.h"
#include "core/context.h"

// Lists the current directory page by page, each page ended by "Press any key for
// more..." and one key. An empty or unreadable directory draws nothing.
void ShowDirectory(Context& ctx);

// The listing row of one entry (55 columns): name, size, kilobytes, date, time. A name
// longer than 12 characters shows its first 11 and 0xAF in column 12.
std::string DirectoryRow(const DirectoryEntry& entry);


constexpr uint8_t kNameCutMarker = 0xAF;  // the double right angle quote of code page 437
