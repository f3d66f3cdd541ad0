// Intel HEX records: ':', byte count, 16-bit offset, record type, data, and a checksum
// that makes all the record's bytes add up to 0 modulo 256.
#include "files/intel_hex.h"

#include "files/record_writing.h"

namespace {

enum RecordType : uint8_t {
  kData = 0x00,
  kEnd = 0x01,
  kExtendedSegment = 0x02,
  kStartSegment = 0x03,
  kExtendedLinear = 0x04,
  kStartLinear = 0x05,
};

// Offsets of the fields in a record's bytes.
constexpr size_t kCount = 0;
constexpr size_t kOffsetHigh = 1;
constexpr size_t kOffsetLow = 2;
constexpr size_t kType = 3;
constexpr size_t kData0 = 4;
constexpr size_t kOverhead = 5;  // count, offset, type, checksum

// Stages a data record. With a segment base the offset wraps within its 64 KiB
// segment; with a linear base the address runs on, modulo 4 GiB.
void StageData(const uint8_t* data, size_t count, uint32_t offset, RecordParse& parse) {
  for (size_t i = 0; i < count; ++i) {
    uint64_t address = parse.segmented
                           ? parse.addressBase + ((offset + i) & 0xFFFF)
                           : (parse.addressBase + offset + i) & 0xFFFFFFFFull;
    parse.image.Put(address, data[i]);
  }
}

// Acts on a record whose form and checksum are good. An address record's own offset
// field is always 0000.
LineVerdict TakeRecord(const uint8_t* bytes, RecordParse& parse) {
  size_t count = bytes[kCount];
  const uint8_t* data = bytes + kData0;
  const auto offset = static_cast<uint32_t>(bytes[kOffsetHigh] << 8 | bytes[kOffsetLow]);
  uint32_t value16 = count >= 2 ? static_cast<uint32_t>(data[0] << 8 | data[1]) : 0;
  switch (bytes[kType]) {
    case kData:
      StageData(data, count, offset, parse);
      return LineVerdict::Good;
    case kEnd:
      return count == 0 ? LineVerdict::End : LineVerdict::Bad;
    case kExtendedSegment:
      if (count != 2 || offset != 0) return LineVerdict::Bad;
      parse.addressBase = static_cast<uint64_t>(value16) << 4;
      parse.segmented = true;
      return LineVerdict::Good;
    case kExtendedLinear:
      if (count != 2 || offset != 0) return LineVerdict::Bad;
      parse.addressBase = static_cast<uint64_t>(value16) << 16;
      parse.segmented = false;
      return LineVerdict::Good;
    case kStartSegment:
    case kStartLinear:
      return count == 4 ? LineVerdict::Good : LineVerdict::Bad;
    default:
      return LineVerdict::Bad;
  }
}

// Appends one record with its checksum and line end.
void AppendRecord(std::string& out, uint8_t type, uint32_t offset, const uint8_t* data,
                  size_t count) {
  uint8_t head[] = {static_cast<uint8_t>(count), static_cast<uint8_t>(offset >> 8),
                    static_cast<uint8_t>(offset), type};
  unsigned sum = 0;
  out.push_back(':');
  for (uint8_t b : head) {
    AppendHexByte(out, b);
    sum += b;
  }
  for (size_t i = 0; i < count; ++i) {
    AppendHexByte(out, data[i]);
    sum += data[i];
  }
  AppendHexByte(out, static_cast<uint8_t>(-sum));
  out += kRecordLineEnd;
}

}  // namespace

LineVerdict ParseIntelHexLine(std::string_view line, RecordParse& parse) {
  std::array<uint8_t, kMaxLineBytes> bytes;
  size_t count = 0;
  if (line.empty() || line[0] != ':') return LineVerdict::Bad;
  if (!DecodeHexDigits(line.substr(1), bytes, count)) return LineVerdict::Bad;
  if (count < kOverhead || count != bytes[kCount] + kOverhead) return LineVerdict::Bad;
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  if ((sum & 0xFF) != 0) return LineVerdict::ChecksumError;
  return TakeRecord(bytes.data(), parse);
}

std::string WriteIntelHex(std::span<const uint8_t> image, size_t blankRecordAt) {
  std::string out;
  uint64_t upper = 0;
  const bool blank = AllBlank(image);
  for (size_t p = 0; p < image.size(); p += kRecordDataBytes) {
    std::span<const uint8_t> row = image.subspan(p, std::min(kRecordDataBytes, image.size() - p));
    if (!RecordWritten(row, p, blank, blankRecordAt)) continue;
    if ((p >> 16) != upper) {
      upper = p >> 16;
      uint8_t base[] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      AppendRecord(out, kExtendedLinear, 0, base, sizeof base);
    }
    AppendRecord(out, kData, static_cast<uint32_t>(p & 0xFFFF), row.data(), row.size());
  }
  AppendRecord(out, kEnd, 0, nullptr, 0);
  return out;
}
