// The lines of sums FILE.
#include "batch/batch_sums.h"

#include "core/hex_string.h"

std::string SumsFields(const ImageSums& sums) {
  // The CRC-32 is written as its upper and then its lower 16 bits, four digits each, so 0x0012abcd
  // comes out as 0012abcd with its leading zeros kept.
  return "crc=" + HexString(sums.crc16, 4) + "\tcrc32=" + HexString(sums.crc32 >> 16, 4) +
         HexString(sums.crc32 & 0xFFFFu, 4) + "\tsum16=" + HexString(sums.sum16, 4);
}

std::string SumsLines(const ProgramState& s, const BatchOptions& options,
                      const BatchImage& image) {
  std::string range = "range " + HexString(s.startAddress, 6) + "-" + HexString(s.endAddress, 6);
  if (options.lane) {
    range += " lane " + std::to_string(options.lane->index) + "/" +
             std::to_string(options.lane->width);
  }
  // The end address is inclusive, hence the + 1: 000000-007fff gives 32768. Widening first keeps
  // the arithmetic in 64 bits.
  const int64_t rangeBytes = int64_t{s.endAddress} - s.startAddress + 1;
  return "file\tbytes=" + std::to_string(image.fileBytes) + "\t" + SumsFields(image.fileSums) +
         "\n" + range + "\tbytes=" + std::to_string(rangeBytes) + "\t" +
         SumsFields(RangeSums(s)) + "\n";
}
