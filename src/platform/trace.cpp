// The trace wrappers and their buffered file.
#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The buffer is written out once it reaches this size, so an event usually costs an append, not a
// system call.
constexpr size_t kFlushAt = 64 * 1024;
constexpr char kHex[] = "0123456789abcdef";

// The digits are collected lowest first, then copied out in reverse. The do loop gives a zero
// value its one digit. 0x378 with minDigits 1 gives 378; 5 with minDigits 2 gives 05. minDigits
// must not exceed 8, the size of the array.
void AppendHex(std::string& out, uint32_t value, int minDigits) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = kHex[value & 0x0F];
    value >>= 4;
  } while (value != 0 && count < 8);
  while (count < minDigits) digits[count++] = '0';
  while (count > 0) out += digits[--count];
}

}  // namespace

std::shared_ptr<TraceSink> TraceSink::Open(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "VELKOR_TRACE: " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_shared<TraceSink>(fd);
}

TraceSink::~TraceSink() {
  // Lines below the kFlushAt threshold exist only in buffer_, so they have to go out before the
  // descriptor is closed.
  Flush();
  close(fd_);
}

void TraceSink::Register(char kind, uint16_t address, uint8_t value) {
  buffer_ += kind;
  buffer_ += ' ';
  AppendHex(buffer_, address, 1);
  buffer_ += ' ';
  AppendHex(buffer_, value, 2);
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Count(std::string_view word, int64_t n) {
  buffer_ += word;
  buffer_ += ' ';
  buffer_ += std::to_string(n);
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Line(std::string_view text) {
  buffer_ += text;
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::MaybeFlush() {
  if (buffer_.size() >= kFlushAt) Flush();
}

bool TraceSink::Flush() {
  size_t done = 0;
  bool ok = true;
  while (done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    // A signal that interrupts write before it has taken anything is not a failure; the same bytes
    // are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    // write may take only part of the buffer; the next round goes on after the bytes it took.
    done += static_cast<size_t>(n);
  }
  // A file that refuses lines loses them rather than growing the buffer without end.
  buffer_.clear();
  return ok;
}

void TracePort::WriteData(uint16_t base, uint8_t value) {
  sink_->Register('w', base, value);
  inner_->WriteData(base, value);
}

uint8_t TracePort::ReadStatus(uint16_t base) {
  // The read comes first because its result belongs in the line: 0x7F read at base 0x378 is logged
  // as "r 379 7f".
  uint8_t value = inner_->ReadStatus(base);
  sink_->Register('r', static_cast<uint16_t>(base + 1), value);
  return value;
}

uint8_t TracePort::ReadControl(uint16_t base) {
  uint8_t value = inner_->ReadControl(base);
  sink_->Register('r', static_cast<uint16_t>(base + 2), value);
  return value;
}

void TracePort::WriteControl(uint16_t base, uint8_t value) {
  sink_->Register('w', static_cast<uint16_t>(base + 2), value);
  inner_->WriteControl(base, value);
}

void TracePort::WaitMs(int ms) {
  sink_->Count("ms", ms);
  inner_->WaitMs(ms);
}

void TracePort::NoteBusyLoop(int32_t iterations) {
  sink_->Count("loop", iterations);
  inner_->NoteBusyLoop(iterations);
}

// Passed on without a trace line, as NoteWaitNs is too.
void TracePort::NoteLoopCalibration(double nsPerIteration) {
  inner_->NoteLoopCalibration(nsPerIteration);
}

void TracePort::NoteWaitNs(int64_t ns) { inner_->NoteWaitNs(ns); }

bool TracePort::Available(uint16_t base, std::string& reason) {
  return inner_->Available(base, reason);
}

void TraceTone::StartTone(int hertz) {
  // The line marks only that a tone started; its pitch is not recorded.
  sink_->Line("beep");
  inner_.StartTone(hertz);
}
