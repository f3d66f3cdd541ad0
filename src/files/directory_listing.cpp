// The directory listing. Names come from Linux as UTF-8 of any length; each row keeps
// its columns whatever the name, so every name is cut to 12 screen characters.
#include "files/directory_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/cp437.h"
#include "shell/screen_primitives.h"

namespace {

constexpr int kNameColumns = 12;
constexpr int kFirstEntryRow = 2;
constexpr int kLastEntryRow = 23;

// The code page 437 byte of a code point, '?' when it has none (control characters
// included, which the screen would show as symbols).
char Cp437(char32_t point) {
  if (point < 0x20 || point == 0x7F) return '?';
  int code = UnicodeToCp437(point);
  return code < 0 ? '?' : static_cast<char>(code);
}

// The length of the UTF-8 sequence a byte starts; 0 for a byte that starts none.
int Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Decodes one UTF-8 character at text[at], moving at past it; nothing for bytes that
// do not form one (at then moves one byte on).
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& point) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  int length = Utf8Length(lead);
  if (length == 0 || at + length > text.size()) {
    ++at;
    return false;
  }
  point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return true;
}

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

void WaitForKey(Context& ctx) {
  if (ctx.keyboard.ReadKey() == 0) ctx.keyboard.ReadKey();
}

}  // namespace

std::string ScreenName(std::string_view name) {
  std::string shown;
  size_t at = 0;
  while (at < name.size()) {
    char32_t point = 0;
    shown += DecodeUtf8(name, at, point) ? Cp437(point) : '?';
  }
  return shown;
}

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
