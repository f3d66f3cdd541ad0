// The text data file fuzz body. What must hold for any file: a file that does not
// start with its form's marker loads as a raw image; a refused file names a line that
// the file has, or an address, in the form's own words, and leaves the image exactly
// as it was; a file that loads has records whose checksums add up, and saves to a text
// that loads back to the same image.
#include "fuzz/record_file_fuzzing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "buffer/data_buffer.h"
#include "files/data_file.h"
#include "fuzz/fuzz_support.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

struct FormatTexts {
  const char* fileName;
  const char* lineFaults[2];
  const char* addressFaults[2];
  const char* noEnd;
};

constexpr FormatTexts kHex = {"DATA.HEX",
                              {"Bad HEX record at line ", "HEX checksum error at line "},
                              {"HEX data beyond the buffer at ", "Overlapping HEX data at "},
                              "HEX file has no end record."};
constexpr FormatTexts kSRecord = {
    "DATA.S19",
    {"Bad S-record at line ", "S-record checksum error at line "},
    {"S-record data beyond the buffer at ", "Overlapping S-record data at "},
    "S-record file has no end record."};

// The image a load starts from: each block its own pattern, so that a byte moved
// anywhere shows. Built once; copied and compared a block at a time.
const std::vector<BufferBlock>& PatternBlocks() {
  static const std::vector<BufferBlock> blocks = [] {
    std::vector<BufferBlock> made(kMaxBlocks);
    for (size_t i = 0; i < made.size(); ++i) {
      for (size_t k = 0; k < kBlockSize; ++k) made[i][k] = static_cast<uint8_t>(k * 131 + i);
    }
    return made;
  }();
  return blocks;
}

void FillPattern(ProgramState& s) {
  for (int block = 0; block <= s.lastBlock; ++block) *s.DataBuffer[block] = PatternBlocks()[block];
}

std::string CheckPattern(const ProgramState& s) {
  for (int block = 0; block <= s.lastBlock; ++block) {
    if (*s.DataBuffer[block] != PatternBlocks()[block]) {
      return "a refused file changed image block " + std::to_string(block);
    }
  }
  return "";
}

// The number after prefix up to a final '.', as digits of the given kind; -1 when the
// message is not prefix, digits, '.'.
int64_t NumberAfter(const std::string& message, const char* prefix, bool hexadecimal,
                    size_t minDigits) {
  size_t length = std::strlen(prefix);
  if (message.compare(0, length, prefix) != 0 || message.back() != '.') return -1;
  std::string digits = message.substr(length, message.size() - length - 1);
  if (digits.size() < minDigits || digits.size() > 10) return -1;
  int64_t value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9' ? c - '0' : hexadecimal && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                       : -1;
    if (digit < 0) return -1;
    value = value * (hexadecimal ? 16 : 10) + digit;
  }
  return value;
}

// A refusal in the form's words, naming a line the file has.
std::string CheckRefusal(const FormatTexts& texts, const std::string& message,
                         const uint8_t* data, size_t size) {
  if (message == texts.noEnd) return "";
  int64_t lines = std::count(data, data + size, '\n') + 1;
  for (const char* prefix : texts.lineFaults) {
    int64_t line = NumberAfter(message, prefix, false, 1);
    if (line >= 1 && line <= lines) return "";
  }
  for (const char* prefix : texts.addressFaults) {
    if (NumberAfter(message, prefix, true, 6) >= 0) return "";
  }
  return "an unexpected refusal: " + message;
}

// A good load's message: plain, or with notes on the base taken off (a window of the
// device's size above it) and on the first image address beyond the range, which must
// be the one the load leaves in its outcome.
std::string CheckLoadedMessage(const ProgramState& s) {
  struct Form {
    const char* scan;
    const char* print;
    bool base, beyond;
  };
  static constexpr Form kForms[] = {
      {"File loaded OK. Base %llx taken off.", "File loaded OK. Base %06llx taken off.", true,
       false},
      {"File loaded OK. Data beyond range at %llx.", "File loaded OK. Data beyond range at %06llx.",
       false, true},
      {"File loaded OK. Base %llx off. Beyond range at %llx.",
       "File loaded OK. Base %06llx off. Beyond range at %06llx.", true, true},
  };
  const std::string& m = s.lastMessage;
  unsigned long long numbers[2] = {0, 0};
  const Form* form = nullptr;
  if (m != "File loaded OK.") {
    for (const Form& f : kForms) {
      int wanted = int{f.base} + int{f.beyond};
      if (std::sscanf(m.c_str(), f.scan, &numbers[0], &numbers[1]) != wanted) continue;
      char again[80];
      std::snprintf(again, sizeof again, f.print, numbers[0], numbers[1]);
      if (m == again) form = &f;
    }
    if (form == nullptr || m.size() > 60) return "an unexpected load message: " + m;
  }
  unsigned long long base = form && form->base ? numbers[0] : 0;
  std::optional<unsigned long long> beyond;
  if (form && form->beyond) beyond = numbers[form->base ? 1 : 0];
  if (base != 0 && (base < static_cast<unsigned long long>(s.deviceBytes) || base % s.deviceBytes)) {
    return "a base that is no window above the device: " + m;
  }
  if (beyond != s.lastOutcome.dataBeyondRange) return "the message and the address beyond the range differ";
  if (beyond && (*beyond <= static_cast<unsigned long long>(s.endAddress - s.startAddress) ||
                 *beyond >= static_cast<unsigned long long>(BufferCapacity(s)))) {
    return "an address beyond the range that is not: " + m;
  }
  return "";
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A loaded file's records up to its end record all add up: for each line that is the
// marker and hexadecimal pairs alone, the bytes' sum. Checked apart from the loader,
// so a loader that stops checking sums is caught; a line of any other form ends the
// check, since how the loader reads it is the loader's to say.
std::string CheckSums(DataFileFormat format, const uint8_t* data, size_t size) {
  bool sRecord = format == DataFileFormat::SRecord;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (size_t line = 1; !text.empty(); ++line) {
    size_t end = std::min(text.find('\n'), text.size());
    std::string_view row = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line == 1) row = WithoutByteOrderMark(row);
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) {
      row.remove_suffix(1);
    }
    size_t first = sRecord ? 2 : 1;
    if (row.size() < first + 2 || row[0] != LeadingMarker(format) ||
        (sRecord && HexDigit(row[1]) < 0) || (row.size() - first) % 2 != 0) {
      return "";
    }
    unsigned sum = 0;
    std::vector<uint8_t> bytes;
    for (size_t i = first; i < row.size(); i += 2) {
      int high = HexDigit(row[i]), low = HexDigit(row[i + 1]);
      if (high < 0 || low < 0) return "";
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      sum += bytes.back();
    }
    if ((sum & 0xFF) != (sRecord ? 0xFFu : 0u)) {
      return "a file with a bad checksum at line " + std::to_string(line) + " loaded";
    }
    bool endRecord = sRecord ? (row[1] >= '7' && row[1] <= '9') : bytes.size() > 3 && bytes[3] == 1;
    if (endRecord) return "";
  }
  return "";
}

// Whether the first line that is neither blank nor a comment begins with the form's
// marker, after a byte-order mark.
bool StartsWithMarker(DataFileFormat format, const uint8_t* data, size_t size) {
  std::string_view text = WithoutByteOrderMark(std::string_view(reinterpret_cast<const char*>(data),
                                                                size));
  for (;;) {
    const size_t first = text.find_first_not_of(" \t\r\n\x1A");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    if (!IsCommentLine(text)) return text[0] == LeadingMarker(format);
    text.remove_prefix(std::min(text.find('\n'), text.size()));
  }
}

// Saves the image in the form, loads it back and compares the bytes a save covers.
std::string CheckRoundTrip(TestPlatform& t) {
  ProgramState& s = t.state;
  size_t saved = static_cast<size_t>(std::min(s.deviceBytes, BufferCapacity(s)));
  std::vector<uint8_t> image(saved);
  for (size_t start = 0; start < saved; start += kBlockSize) {
    size_t count = std::min<size_t>(kBlockSize, saved - start);
    std::memcpy(image.data() + start, s.DataBuffer[start / kBlockSize]->data(), count);
  }
  t.keyboard.Type("Y");  // the file exists: overwrite it
  if (!SaveDataFile(t.ctx)) return "the loaded image could not be saved: " + s.lastMessage;
  FillPattern(s);
  bool loaded = LoadDataFile(t.ctx, false);
  bool plain = s.lastMessage.find("Base") == std::string::npos;
  if (!loaded || !plain || !CheckLoadedMessage(s).empty()) {
    return "the saved text did not load back: " + s.lastMessage;
  }
  return CheckImageHolds(s, image.data(), image.size());
}

}  // namespace

std::string FuzzRecordFile(DataFileFormat format, const uint8_t* data, size_t size) {
  const FormatTexts& texts = format == DataFileFormat::SRecord ? kSRecord : kHex;
  uint8_t options = size > 0 ? data[0] : 0;
  if (size > 0) ++data, --size;
  // Bits 0..2 of the options byte: the device's size. Bits 3..6: one or two blocks
  // unless two of the sixteen values ask for the whole buffer or half of it. Bit 7: a
  // range from 000100 to the middle of the device instead of the whole device.
  static constexpr uint8_t kLastBlocks[] = {1, 1, 1, 0, 63, 1, 31, 0, 1, 1, 1, 0, 1, 1, 1, 0};
  // The platform is made once per process and reset for each run.
  static TestPlatform* const t = new TestPlatform(std::make_unique<MemoryFileSystem>());
  auto& memory = static_cast<MemoryFileSystem&>(*t->files);
  memory = MemoryFileSystem();
  memory.freeBytes = 100000000;
  memory.SetFile(texts.fileName, MemoryFileSystem::Bytes(data, data + size));
  ResetPlatform(*t, kLastBlocks[(options >> 3) & 0x0F], false);
  ProgramState& s = t->state;
  s.TypeLibrary[1].sizeCode = static_cast<uint8_t>(13 + (options & 0x07) % 7);
  s.typeCount = 1;
  s.deviceIndex = 1;
  s.deviceBytes = 1 << s.TypeLibrary[1].sizeCode;
  s.endAddress = s.deviceBytes - 1;
  if (options & 0x80) {
    s.startAddress = 0x100;
    s.endAddress = s.deviceBytes / 2 - 1;
  }
  s.dataFileName = texts.fileName;
  FillPattern(s);

  bool loaded = LoadDataFile(t->ctx, false);
  if (!StartsWithMarker(format, data, size) && loaded) {
    return "a file that does not begin with its name's records loaded";
  }
  if (!loaded) {
    return FirstBroken({CheckRefusal(texts, s.lastMessage, data, size), CheckPattern(s)});
  }
  return FirstBroken({CheckLoadedMessage(s), CheckStateBounds(s),
                      CheckSums(format, data, size), CheckRoundTrip(*t)});
}
