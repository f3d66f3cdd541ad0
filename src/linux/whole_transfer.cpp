// The whole-buffer loop, shared by the four transfers.
#include "linux/whole_transfer.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Calls move(done) until count bytes are moved, the file ends, or a call fails; move
// returns what one read or write call returned. errno is left as the failed call set it.
template <typename Move>
TransferResult MoveWhole(size_t count, GoOnAfterSignal goOn, Move move) {
  TransferResult result;
  while (result.bytes < count) {
    const ssize_t n = move(result.bytes);
    if (n > 0) {
      result.bytes += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) break;
    const int error = errno;
    if (error == EINTR && goOn()) continue;
    result.error = error;
    errno = error;
    break;
  }
  return result;
}

}  // namespace

bool AlwaysGoOn() { return true; }

TransferResult WriteWhole(int fd, const void* bytes, size_t count, GoOnAfterSignal goOn) {
  const auto* from = static_cast<const char*>(bytes);
  return MoveWhole(count, goOn,
                   [&](size_t done) { return write(fd, from + done, count - done); });
}

TransferResult WriteWholeAt(int fd, const void* bytes, size_t count, off_t offset,
                            GoOnAfterSignal goOn) {
  const auto* from = static_cast<const char*>(bytes);
  return MoveWhole(count, goOn, [&](size_t done) {
    return pwrite(fd, from + done, count - done, offset + static_cast<off_t>(done));
  });
}

TransferResult ReadWhole(int fd, void* into, size_t count, GoOnAfterSignal goOn) {
  auto* to = static_cast<char*>(into);
  return MoveWhole(count, goOn, [&](size_t done) { return read(fd, to + done, count - done); });
}

TransferResult ReadWholeAt(int fd, void* into, size_t count, off_t offset,
                           GoOnAfterSignal goOn) {
  auto* to = static_cast<char*>(into);
  return MoveWhole(count, goOn, [&](size_t done) {
    return pread(fd, to + done, count - done, offset + static_cast<off_t>(done));
  });
}
