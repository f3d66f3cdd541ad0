// What the writers of the text data file forms share: the hexadecimal digits, the line
// end, and the test for a record that a load would fill in by itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr size_t kRecordDataBytes = 16;
constexpr const char* kRecordLineEnd = "\r\n";

// Appends a byte as two upper-case hexadecimal digits.
inline void AppendHexByte(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

// Whether every byte is 0xFF, the value a load gives to bytes no record holds.
inline bool AllBlank(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (b != 0xFF) return false;
  }
  return true;
}

// Whether the data record at p of the image is written: a record that is all 0xFF is
// left out, except, in an image with nothing else in it, the one holding byte
// blankRecordAt (the first byte the file stands for), so that the file holds data
// (other tools refuse a file without any) and that data lies where the file's bytes do.
inline bool RecordWritten(std::span<const uint8_t> row, size_t p, bool imageBlank,
                          size_t blankRecordAt) {
  return !AllBlank(row) ||
         (imageBlank && p == blankRecordAt / kRecordDataBytes * kRecordDataBytes);
}
