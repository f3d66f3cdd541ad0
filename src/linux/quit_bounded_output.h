// The program's own output (the outcome line, the byte listings, messages, the progress
// line) written so that a quit signal always ends it: before a quit, a write waits for a
// slow reader as long as it takes; a quit interrupts a blocked write, and from then on
// only what the reader takes within kQuitGraceMs of the quit is written, and after that
// one piece of each text if it can go at once (a short line to a file); the rest is
// dropped.
// A reader that stopped reading can then never hold the process, its chip lock or its
// port claim.
#pragma once

#include <cstdint>
#include <string_view>

#include "linux/whole_transfer.h"  // GoOnAfterSignal

class QuitBoundedOutput {
 public:
  static constexpr int kQuitGraceMs = 50;

  // goOn tells, after an interrupted write, whether no quit came (true: write on).
  explicit QuitBoundedOutput(GoOnAfterSignal goOn) : goOn_(goOn) {}

  // Writes text to fd. error is the errno of a write that failed (never EINTR); dropped
  // is true when a quit left part of text unwritten.
  struct Result {
    int error = 0;
    bool dropped = false;
  };
  Result Write(int fd, std::string_view text);

 private:
  // Once a quit has come: the milliseconds left of the grace, starting it if need be.
  int GraceLeftMs();

  GoOnAfterSignal goOn_;
  int64_t graceEndMs_ = -1;  // on the monotonic clock; -1 until a quit has been seen
};
