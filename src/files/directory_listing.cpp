// The directory listing. Names come from Linux as UTF-8 of any length; each row keeps
// its columns whatever the name, so every name is cut to 12 screen characters.
#include "files/directory_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "shell/screen_primitives.h"

namespace {

constexpr int kNameColumns = 12;
constexpr int kFirstEntryRow = 2;
constexpr int kLastEntryRow = 23;

// The characters of code page 437 from 0x80 up, as Unicode code points.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The code page 437 byte of a code point, '?' when it has none.
char Cp437(char32_t point) {
  if (point >= 0x20 && point < 0x7F) return static_cast<char>(point);
  auto it = std::find(kUpperHalf.begin(), kUpperHalf.end(), point);
  if (it == kUpperHalf.end()) return '?';
  return static_cast<char>(0x80 + (it - kUpperHalf.begin()));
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
