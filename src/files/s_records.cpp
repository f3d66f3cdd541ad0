// S-records: 'S', a type digit, a byte count of what follows, an address of 2, 3 or 4
// bytes, data, and a checksum that makes count, address, data and checksum add up to
// 0xFF modulo 256.
#include "files/s_records.h"

#include "files/record_writing.h"

namespace {

enum class Kind { Header, Data, Count, End, Reserved };

struct TypeRule {
  Kind kind;
  size_t addressBytes;
};

// Indexed by the type digit.
constexpr TypeRule kTypes[10] = {
    {Kind::Header, 2}, {Kind::Data, 2},  {Kind::Data, 3},     {Kind::Data, 4},
    {Kind::Reserved, 0}, {Kind::Count, 2}, {Kind::Count, 3}, {Kind::End, 4},
    {Kind::End, 3},    {Kind::End, 2},
};

constexpr size_t kMaxHeaderBytes = 40;

uint64_t BigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Acts on a record whose form and checksum are good; bytes start at the address.
LineVerdict TakeRecord(const TypeRule& rule, const uint8_t* bytes, size_t dataBytes,
                       RecordParse& parse) {
  uint64_t address = BigEndian(bytes, rule.addressBytes);
  const uint8_t* data = bytes + rule.addressBytes;
  parse.lastWasCount = false;
  switch (rule.kind) {
    case Kind::Header:
      return LineVerdict::Good;
    case Kind::Data:
      for (size_t i = 0; i < dataBytes; ++i) parse.image.Put(address + i, data[i]);
      ++parse.dataRecords;
      return LineVerdict::Good;
    case Kind::Count:
      if (dataBytes != 0 || address != parse.dataRecords) return LineVerdict::Bad;
      parse.lastWasCount = true;  // a file may end here, as srec_cat writes them
      return LineVerdict::Good;
    case Kind::End:
      return dataBytes == 0 ? LineVerdict::End : LineVerdict::Bad;
    case Kind::Reserved:
      break;
  }
  return LineVerdict::Bad;
}

// Appends one record of the type digit with its count, checksum and line end.
void AppendRecord(std::string& out, int type, uint64_t address, size_t addressBytes,
                  const uint8_t* data, size_t count) {
  out.push_back('S');
  out.push_back(static_cast<char>('0' + type));
  auto length = static_cast<uint8_t>(addressBytes + count + 1);
  unsigned sum = length;
  AppendHexByte(out, length);
  for (size_t i = addressBytes; i-- > 0;) {
    auto b = static_cast<uint8_t>(address >> (8 * i));
    AppendHexByte(out, b);
    sum += b;
  }
  for (size_t i = 0; i < count; ++i) {
    AppendHexByte(out, data[i]);
    sum += data[i];
  }
  AppendHexByte(out, static_cast<uint8_t>(~sum));
  out += kRecordLineEnd;
}

// The data record type for an image whose last address is last: 1, 2 or 3.
int DataTypeFor(uint64_t last) {
  if (last <= 0xFFFF) return 1;
  if (last <= 0xFFFFFF) return 2;
  return 3;
}

}  // namespace

LineVerdict ParseSRecordLine(std::string_view line, RecordParse& parse) {
  if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
    return LineVerdict::Bad;
  }
  const TypeRule& rule = kTypes[line[1] - '0'];
  std::array<uint8_t, kMaxLineBytes> bytes;
  size_t count = 0;
  if (rule.kind == Kind::Reserved || !DecodeHexDigits(line.substr(2), bytes, count)) {
    return LineVerdict::Bad;
  }
  if (count < rule.addressBytes + 2 || bytes[0] != count - 1) return LineVerdict::Bad;
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  if ((sum & 0xFF) != 0xFF) return LineVerdict::ChecksumError;
  return TakeRecord(rule, bytes.data() + 1, count - 2 - rule.addressBytes, parse);
}

std::string WriteSRecords(std::span<const uint8_t> image, std::string_view header,
                          size_t blankRecordAt) {
  std::string out;
  header = header.substr(0, std::min(header.size(), kMaxHeaderBytes));
  AppendRecord(out, 0, 0, 2, reinterpret_cast<const uint8_t*>(header.data()), header.size());
  int type = DataTypeFor(image.empty() ? 0 : image.size() - 1);
  size_t addressBytes = kTypes[type].addressBytes;
  uint64_t records = 0;
  const bool blank = AllBlank(image);
  for (size_t p = 0; p < image.size(); p += kRecordDataBytes) {
    std::span<const uint8_t> row = image.subspan(p, std::min(kRecordDataBytes, image.size() - p));
    if (!RecordWritten(row, p, blank, blankRecordAt)) continue;
    AppendRecord(out, type, p, addressBytes, row.data(), row.size());
    ++records;
  }
  if (records <= 0xFFFF) {
    AppendRecord(out, 5, records, 2, nullptr, 0);
  } else {
    AppendRecord(out, 6, records, 3, nullptr, 0);
  }
  AppendRecord(out, 10 - type, 0, kTypes[10 - type].addressBytes, nullptr, 0);
  return out;
}
