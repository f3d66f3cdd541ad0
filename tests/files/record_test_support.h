// Small helpers the tests of the text data file forms share: images built from a few
// bytes, and a reading of a text into a staged image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/record_text.h"
#include "files/staged_image.h"

// An image of length bytes, 0xFF but for the given ones.
inline std::vector<uint8_t> BlankImageWith(size_t length, const std::map<size_t, uint8_t>& bytes) {
  std::vector<uint8_t> image(length, 0xFF);
  for (const auto& [address, value] : bytes) image[address] = value;
  return image;
}

// Reads text for an 8 KiB device into a 512 KiB buffer unless told otherwise.
struct StagedRead {
  explicit StagedRead(DataFileFormat format, std::string_view text, uint64_t deviceBytes = 8192,
                      uint64_t capacity = 524288)
      : image(deviceBytes, capacity), fault(ReadRecordText(format, text, image, &base)) {}
  StagedImage image;
  uint64_t base = 0;
  std::string fault;
};
