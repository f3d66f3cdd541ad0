// Reading and writing a whole buffer through a file descriptor: the one loop that goes
// on after a short transfer and after a call a signal interrupted (EINTR). System calls
// only, nothing allocated and no lock taken, so the emergency path writes through it too.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Asked after a call that a signal interrupted: true calls again, false ends the
// transfer there with EINTR, so that a caller can go back to its quit test instead of
// waiting on. It must be async-signal-safe where the transfer is.
using GoOnAfterSignal = bool (*)();

// The default: a signal never cuts a transfer short.
bool AlwaysGoOn();

// What a whole transfer moved, and why it ended short if it did.
struct TransferResult {
  size_t bytes = 0;  // moved, from the start of the buffer
  // The errno of the call that failed (EINTR when told not to go on); 0 when no call
  // failed: all was moved, a read met the end of the file, or a write took no byte.
  int error = 0;
};

// Writes count bytes at the file position (WriteWhole) or at offset (WriteWholeAt).
TransferResult WriteWhole(int fd, const void* bytes, size_t count,
                          GoOnAfterSignal goOn = AlwaysGoOn);
TransferResult WriteWholeAt(int fd, const void* bytes, size_t count, off_t offset,
                            GoOnAfterSignal goOn = AlwaysGoOn);

// Reads count bytes, or up to the end of the file, from the file position (ReadWhole)
// or from offset (ReadWholeAt).
TransferResult ReadWhole(int fd, void* into, size_t count, GoOnAfterSignal goOn = AlwaysGoOn);
TransferResult ReadWholeAt(int fd, void* into, size_t count, off_t offset,
                           GoOnAfterSignal goOn = AlwaysGoOn);
