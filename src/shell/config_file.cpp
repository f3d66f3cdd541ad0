// Reading and writing the settings file. Lines may end in CR LF or LF alone. Each
// number is read from the start of its line: blanks skipped, the number ends at a blank
// or the line end, the rest of the line is ignored. A line missing because the file
// ends early counts as 0 (or an empty name).
#include "shell/config_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "files/file_exists.h"

namespace {

constexpr uint16_t kStartUpPortBase = 0x378;
constexpr size_t kNameLength = 255;
constexpr int kLineCount = 4;

// The whole file; nothing when it cannot be read.
std::optional<std::string> ReadWhole(InputFile& file) {
  std::string text;
  uint8_t chunk[4096];
  int got;
  while ((got = file.Read(chunk, sizeof chunk)) > 0) text.append(chunk, chunk + got);
  if (got < 0) return std::nullopt;
  return text;
}

// The first four lines without their line ends; missing lines are absent.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < kLineCount) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number that starts a line, when it is one in [low, high]: a sign, digits, then a
// blank or the line end. A missing line is 0.
std::optional<int32_t> NumberOfLine(const std::vector<std::string>& lines, size_t index,
                                    int32_t low, int32_t high) {
  if (index >= lines.size()) return 0;
  const std::string& line = lines[index];
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  bool negative = at < line.size() && line[at] == '-';
  if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
  size_t digits = at;
  int64_t value = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    value = value * 10 + (line[at++] - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  if (at == digits || (at < line.size() && !IsBlank(line[at]))) return std::nullopt;
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<ConfigSettings> ReadConfig(Context& ctx) {
  if (!FileExists(ctx, kConfigFileName)) return std::nullopt;
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(kConfigFileName);
  if (!file) return std::nullopt;
  std::optional<std::string> text = ReadWhole(*file);
  file.reset();
  if (!text) return std::nullopt;
  std::vector<std::string> lines = SplitLines(*text);

  ConfigSettings settings;
  settings.portBase =
      static_cast<uint16_t>(NumberOfLine(lines, 0, 0, 65535).value_or(kStartUpPortBase));
  // A negative index stands for no device, as an unreadable one does.
  settings.deviceIndex = static_cast<int16_t>(NumberOfLine(lines, 1, 0, 32767).value_or(0));
  settings.dataFileName = lines.size() > 2 ? lines[2].substr(0, kNameLength) : std::string();
  settings.idCheck = NumberOfLine(lines, 3, 0, 255).value_or(0) != 0;
  return settings;
}

void LoadConfig(Context& ctx) {
  ProgramState& s = ctx.state;
  std::optional<ConfigSettings> settings = ReadConfig(ctx);
  if (!settings) return;
  s.portBase = settings->portBase;
  s.deviceIndex = settings->deviceIndex;
  s.dataFileName = settings->dataFileName;
  bool idCheck = settings->idCheck;

  if (s.deviceIndex > s.typeCount) {
    s.deviceIndex = 0;
    return;
  }
  s.idCheck = idCheck;
  SelectDeviceType(ctx, s.deviceIndex);
  if (!s.dataFileName.empty()) {
    LoadDataFile(ctx, false);
  } else {
    FillBuffer(s);
  }
}

bool SaveConfig(Context& ctx) {
  const ProgramState& s = ctx.state;
  std::string text = std::to_string(s.portBase) + "\r\n" + std::to_string(s.deviceIndex) +
                     "\r\n" + s.dataFileName + "\r\n" + (s.idCheck ? "1" : "0") + "\r\n";
  std::unique_ptr<OutputFile> file = ctx.files.CreateReplacing(kConfigFileName);
  if (!file) return false;
  return file->Write(reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<int>(text.size())) &&
         file->Commit();
}
