// The trace wrappers and their buffered file.
#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kFlushAt = 64 * 1024;
// Room kept for the lines of one byte of a device operation beyond kFlushAt: the
// longest final pulse of 0.1 ms widths (255 x 255 loops, each with its top-up) fits.
constexpr size_t kOperationRoom = 4 * 1024 * 1024;
constexpr char kHex[] = "0123456789abcdef";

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
  Flush();
  close(fd_);
}

void TraceSink::Register(char kind, uint16_t address, uint8_t value) {
  EndWait();
  buffer_ += kind;
  buffer_ += ' ';
  AppendHex(buffer_, address, 1);
  buffer_ += ' ';
  AppendHex(buffer_, value, 2);
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Count(std::string_view word, int64_t n) {
  EndWait();
  buffer_ += word;
  buffer_ += ' ';
  buffer_ += std::to_string(n);
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Line(std::string_view text) {
  EndWait();
  buffer_ += text;
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Wait(int64_t ms) {
  waitMs_ = waiting_ ? waitMs_ + ms : ms;
  waiting_ = true;
}

void TraceSink::EndWait() {
  if (!waiting_) return;
  waiting_ = false;
  Count("ms", waitMs_);
}

void TraceSink::Thousandths(std::string_view word, int64_t thousandths) {
  EndWait();
  const bool negative = thousandths < 0;
  const auto magnitude = static_cast<uint64_t>(thousandths);
  uint64_t rest = negative ? 0 - magnitude : magnitude;
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    if (count == 3) digits[count++] = '.';
  } while (rest != 0 || count < 5);
  buffer_ += word;
  buffer_ += ' ';
  if (negative) buffer_ += '-';
  while (count > 0) buffer_ += digits[--count];
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::Decimal(std::string_view word, double value) {
  EndWait();
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", value);
  buffer_ += word;
  buffer_ += ' ';
  buffer_ += text;
  buffer_ += '\n';
  MaybeFlush();
}

void TraceSink::MaybeFlush() {
  if (!held_ && buffer_.size() >= kFlushAt) Flush();
}

void TraceSink::Hold(bool held) {
  held_ = held;
  if (held && buffer_.capacity() < kFlushAt + kOperationRoom) {
    // Touch the room now, so that no page of it is first met inside a pulse.
    const size_t used = buffer_.size();
    buffer_.resize(kFlushAt + kOperationRoom);
    buffer_.resize(used);
  }
  if (!held) MaybeFlush();
}

void TraceSink::BetweenBytes() {
  if (buffer_.size() >= kFlushAt) Flush();
}

bool TraceSink::Flush() {
  EndWait();
  size_t done = 0;
  bool ok = true;
  while (done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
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
  sink_->Wait(ms);
  inner_->WaitMs(ms);
}

void TracePort::NoteBusyLoop(int32_t iterations) {
  sink_->Count("loop", iterations);
  inner_->NoteBusyLoop(iterations);
}

void TracePort::NoteLoopCalibration(double nsPerIteration) {
  sink_->Decimal("loop-ns", nsPerIteration);
  inner_->NoteLoopCalibration(nsPerIteration);
}

void TracePort::NoteWaitNs(int64_t ns) {
  sink_->Thousandths("us", ns);
  inner_->NoteWaitNs(ns);
}

void TracePort::NoteOperation(OperationPoint point) {
  switch (point) {
    case OperationPoint::Start: sink_->Hold(true); break;
    case OperationPoint::BetweenBytes: sink_->BetweenBytes(); break;
    case OperationPoint::End: sink_->Hold(false); break;
  }
  inner_->NoteOperation(point);
}

bool TracePort::Available(uint16_t base, std::string& reason) {
  return inner_->Available(base, reason);
}

void TraceTone::StartTone(int hertz) {
  sink_->Line("beep");
  inner_.StartTone(hertz);
}
