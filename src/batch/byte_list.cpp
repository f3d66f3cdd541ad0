// The byte list's lines, in the address format of the outcome line.
#include "batch/byte_list.h"

#include <algorithm>

#include "core/hex_string.h"

std::string ByteLine(const FailedByte& byte) {
  return HexString(byte.address, 6) + " " + HexString(byte.wanted, 2) + " " +
         HexString(byte.read, 2) + "\n";
}

std::string ByteLines(const OperationOutcome& outcome, int count) {
  std::string lines;
  const int shown = std::min(count, outcome.failedByteCount);
  for (int i = 0; i < shown; ++i) lines += ByteLine(outcome.failedBytes[static_cast<size_t>(i)]);
  return lines;
}
