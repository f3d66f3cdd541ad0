// A listed byte's line, in the address format of the outcome line.
#include "batch/byte_list.h"

#include "core/hex_string.h"

std::string EntryLine(const FailedByte& byte) {
  return HexString(byte.address, 6) + " " + HexString(byte.wanted, 2) + " " +
         HexString(byte.read, 2) + "\n";
}
