// The directory listing. Names come from Linux as UTF-8 of any length; each row keeps
// its columns whatever the name, so every name is cut to 12 screen characters.
#include "files/directory_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/screen_name.h"
#include "screen/screen_primitives.h"

namespace {

constexpr int kNameColumns = 12;
constexpr int kFirstEntryRow = 2;
constexpr int kLastEntryRow = 23;

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string TwoDigits(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", std::clamp(value, 0, 99));
  return digits;
}

std::string DateText(const DirectoryEntry& e) {
  char year[8];
  std::snprintf(year, sizeof year, "%04d", std::clamp(e.year, 0, 9999));
  return TwoDigits(e.day) + "-" + TwoDigits(e.month) + "-" + year;
}

std::string TimeText(const DirectoryEntry& e) {
  return TwoDigits(e.hour) + ":" + TwoDigits(e.minute) + ":" + TwoDigits(e.second);
}

// Size in 10 columns (held at ten nines) and, for whole kilobytes that fit 4 digits,
// the kilobyte count and "Kb".
std::string SizeColumns(int64_t size) {
  int64_t shown = std::clamp<int64_t>(size, 0, 9999999999);
  std::string kilobytes(6, ' ');
  if (size % 1024 == 0 && size / 1024 <= 9999) {
    kilobytes = RightAligned(std::to_string(size / 1024), 4) + "Kb";
  }
  return RightAligned(std::to_string(shown), 10) + "  " + kilobytes;
}

// The full name of the current directory behind "Directory of ", within one row; a
// long one keeps its end.
std::string Heading(Context& ctx) {
  const std::string label = "Directory of ";
  std::string path = ScreenName(ctx.files.CurrentDirectory());
  const size_t room = 80 - label.size();
  if (path.size() > room) {
    path = static_cast<char>(kNameCutMarker) + path.substr(path.size() - (room - 1));
  }
  return label + path;
}

void WaitForKey(Context& ctx) { ctx.keyboard.ReadKey(); }

}  // namespace

std::string DirectoryRow(const DirectoryEntry& entry) {
  std::string name = ScreenName(entry.name);
  if (name.size() > kNameColumns) {
    name = name.substr(0, kNameColumns - 1) + static_cast<char>(kNameCutMarker);
  }
  name.resize(kNameColumns, ' ');
  return name + " " + SizeColumns(entry.size) + "  " + DateText(entry) + "    " +
         TimeText(entry);
}

void ShowDirectory(Context& ctx) {
  std::vector<DirectoryEntry> entries;
  if (!ctx.files.ListDirectory(entries) || entries.empty()) return;
  size_t next = 0;
  while (next < entries.size()) {
    ctx.console.ClearScreen();
    WriteAt(ctx, 1, 1, Heading(ctx));
    int row = kFirstEntryRow;
    while (next < entries.size() && row <= kLastEntryRow) {
      WriteAt(ctx, 1, row++, DirectoryRow(entries[next++]));
    }
    WriteAt(ctx, 1, row, "Press any key for more...");
    WaitForKey(ctx);
  }
}
