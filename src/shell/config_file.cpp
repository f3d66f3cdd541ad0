// Reading and writing the settings file. Lines may end in CR LF or LF alone. Each
// number is read from the start of its line: blanks skipped, the number ends at a blank
// or the line end, the rest of the line is ignored. A line missing because the file
// ends early counts as 0 (or an empty name). The file is read in pieces and no further
// than its fourth line, and only a bounded part of each line is kept; past that part
// only a line end counts, so the rest of a line is searched for one a piece at a time
// and holes in the file (which hold only zero bytes) are skipped unread. A huge file
// costs neither memory nor, when it is sparse, time.
#include "shell/config_file.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "devicetypes/type_library.h"
#include "files/data_file.h"
#include "core/file_exists.h"

namespace {

constexpr uint16_t kStartUpPortBase = 0x378;
constexpr size_t kNameLength = 255;
constexpr int kLineCount = 4;

constexpr size_t kNumberKept = 32;
constexpr int kReadPiece = 64 * 1024;

// One line as far as it is kept: a number line from its first non-blank character, at
// most kNumberKept characters; the name line at most kNameLength + 1 characters (room for
// a carriage return that ends it). whole: the line ended within what was kept.
struct KeptLine {
  std::string text;
  bool whole = true;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the first four lines in pieces, keeping a bounded part of each and skipping the
// rest as it goes by; stops at the end of the fourth line. Missing lines are absent;
// nothing when the file cannot be read.
class LineReader {
 public:
  std::optional<std::vector<KeptLine>> ReadFrom(InputFile& file) {
    std::vector<uint8_t> piece(kReadPiece);
    while (lines_.size() < kLineCount) {
      if (!current_.whole) file.SkipHole();
      const int got = file.Read(piece.data(), kReadPiece);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      TakePiece(piece.data(), static_cast<size_t>(got));
    }
    if (started_ && lines_.size() < kLineCount) EndLine();
    return std::move(lines_);
  }

 private:
  // Takes the bytes of one piece; where the line is past its kept part, goes straight
  // to its end.
  void TakePiece(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count && lines_.size() < kLineCount; ++i) {
      if (!current_.whole) {
        const void* end = std::memchr(bytes + i, '\n', count - i);
        if (end == nullptr) return;
        i = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes);
      }
      Take(static_cast<char>(bytes[i]));
    }
  }
  void Take(char c) {
    started_ = true;
    if (c == '\n') {
      EndLine();
      return;
    }
    const bool nameLine = lines_.size() == 2;
    if (!nameLine && current_.text.empty() && current_.whole && IsBlank(c)) return;
    const size_t keep = nameLine ? kNameLength + 1 : kNumberKept;
    if (current_.text.size() < keep) {
      current_.text += c;
    } else {
      current_.whole = false;
    }
  }
  void EndLine() {
    if (current_.whole && !current_.text.empty() && current_.text.back() == '\r') {
      current_.text.pop_back();
    }
    lines_.push_back(std::move(current_));
    current_ = KeptLine{};
    started_ = false;
  }

  std::vector<KeptLine> lines_;
  KeptLine current_;
  bool started_ = false;
};

// The number that starts a line, when it is one in [low, high]: a sign, digits, then a
// blank or the line end. A missing line is 0; a token longer than what was kept is none.
std::optional<int32_t> NumberOfLine(const std::vector<KeptLine>& lines, size_t index,
                                    int32_t low, int32_t high) {
  if (index >= lines.size()) return 0;
  const std::string& line = lines[index].text;
  size_t at = 0;
  bool negative = at < line.size() && line[at] == '-';
  if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
  size_t digits = at;
  int64_t value = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    value = value * 10 + (line[at++] - '0');
    if (value > INT32_MAX) return std::nullopt;
  }
  if (at == digits || (at < line.size() && !IsBlank(line[at]))) return std::nullopt;
  if (at == line.size() && !lines[index].whole) return std::nullopt;
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<ConfigSettings> ReadConfig(Context& ctx) {
  if (!FileExists(ctx, kConfigFileName)) return std::nullopt;
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(kConfigFileName);
  if (!file) return std::nullopt;
  std::optional<std::vector<KeptLine>> read = LineReader().ReadFrom(*file);
  file.reset();
  if (!read) return std::nullopt;
  const std::vector<KeptLine>& lines = *read;

  ConfigSettings settings;
  settings.portBase =
      static_cast<uint16_t>(NumberOfLine(lines, 0, 0, 65535).value_or(kStartUpPortBase));
  // A negative index stands for no device, as an unreadable one does.
  settings.deviceIndex = static_cast<int16_t>(NumberOfLine(lines, 1, 0, 32767).value_or(0));
  settings.dataFileName =
      lines.size() > 2 ? lines[2].text.substr(0, kNameLength) : std::string();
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
