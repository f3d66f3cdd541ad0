// The trace wrappers and their buffered file.
#include "ports/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "linux/whole_transfer.h"

namespace {

// Turns port traffic into text lines: writes, waits and notes are recorded before they are passed
// on, reads afterwards, once their value is known. The port wrapper forwards calls to the port it
// wraps, while the sink gathers lines in one buffer and writes them out in large pieces.
// Successive millisecond waits are held back as a sum, which the next line or an ordinary flush
// puts out first, so the order is kept. While an operation holds the sink, file writes are left to
// the points between bytes. The emergency path empties the buffer once and then writes straight to
// the file, building its lines without allocation.
constexpr size_t kFlushAt = 64 * 1024;
// Room kept for the lines of one byte of a device operation beyond kFlushAt: the
// longest final pulse of 0.1 ms widths (255 x 255 loops, each with its top-up) fits.
constexpr size_t kOperationRoom = 4 * 1024 * 1024;
constexpr char kHex[] = "0123456789abcdef";

// Digits are found lowest first and copied out in reverse. Value 0x0c with minDigits 2 gives "c",
// is padded to "c0" and comes out as "0c". minDigits must not exceed 8, the size of the array.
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

// Why a trace of this kind of file is refused, or nullptr when it is taken.
const char* RefusedKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISDIR(mode)) return "is a directory";
  // Other kinds, such as regular files and character devices, are taken.
  return nullptr;
}

}  // namespace

std::shared_ptr<TraceSink> TraceSink::Open(const std::string& path, std::string& error,
                                           TraceFileMode mode) {
  // O_NONBLOCK so a FIFO without a reader cannot hold up the start; it is cleared once
  // the file is known to be one the program writes to.
  const int replace = mode == TraceFileMode::Replace ? O_TRUNC : 0;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | replace | O_CLOEXEC | O_NONBLOCK,
                0644);
  struct stat info {};
  if (fd < 0) {
    // Saved first, because the stat below may overwrite errno.
    const int failure = errno;
    // A FIFO without a reader or a directory already fails in open, so its kind is looked up by
    // path to give the clearer message.
    const char* refused = stat(path.c_str(), &info) == 0 ? RefusedKind(info.st_mode) : nullptr;
    error = "VELKOR_TRACE: " + path + ": " +
            (refused != nullptr ? std::string(refused) + " (give a file)" : std::strerror(failure));
    return nullptr;
  }
  // Examines the opened descriptor, not the path again; a FIFO that has a reader opens without
  // error and is refused here.
  const char* refused = fstat(fd, &info) != 0 ? "cannot be examined" : RefusedKind(info.st_mode);
  if (refused != nullptr) {
    error = "VELKOR_TRACE: " + path + ": " + refused + " (give a file)";
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  auto sink = std::make_shared<TraceSink>(fd);
  // Only a regular file opened for replacement is remembered, so Abandon cannot unlink a device or
  // a trace that was being appended to.
  if (mode == TraceFileMode::Replace && S_ISREG(info.st_mode)) sink->replacedPath_ = path;
  return sink;
}

// Drops the pending lines and wait, so the destructor's flush has nothing left to write. The file
// is unlinked only if no flush has yet had text to write; the descriptor stays open until the
// destructor.
void TraceSink::Abandon() {
  buffer_.clear();
  waiting_ = false;
  if (!written_ && !replacedPath_.empty()) unlink(replacedPath_.c_str());
}

TraceSink::~TraceSink() {
  Flush();
  close(fd_);
}

// Writing 0x0c to address 0x378 gives "w 378 0c".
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
  // Waits of 10 and 5 ms in a row become a single "ms 15".
  waitMs_ = waiting_ ? waitMs_ + ms : ms;
  waiting_ = true;
}

void TraceSink::EndWait() {
  if (!waiting_) return;
  // Cleared before Count, which calls EndWait again; otherwise the two would recurse without end.
  waiting_ = false;
  Count("ms", waitMs_);
}

void TraceSink::Thousandths(std::string_view word, int64_t thousandths) {
  EndWait();
  const bool negative = thousandths < 0;
  const auto magnitude = static_cast<uint64_t>(thousandths);
  // Negating as unsigned also gives the right magnitude for the lowest int64_t, where signed
  // negation would overflow.
  uint64_t rest = negative ? 0 - magnitude : magnitude;
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    // The point goes in after three digits, and the loop runs on until one digit stands before it:
    // 4750 gives "4.750" and 5 gives "0.005".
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
    // Growing the string writes to every added byte; shrinking it again keeps the capacity.
    buffer_.resize(kFlushAt + kOperationRoom);
    buffer_.resize(used);
  }
  if (!held) MaybeFlush();
}

// Ignores the hold: this is where a long operation can empty its buffer.
void TraceSink::BetweenBytes() {
  if (buffer_.size() >= kFlushAt) Flush();
}

bool TraceSink::Flush() {
  EndWait();
  const TransferResult written = WriteWhole(fd_, buffer_.data(), buffer_.size());
  const bool ok = written.bytes == buffer_.size();
  // Keeps the first error only; a short write that reports no error counts as EIO.
  if (!ok && *writeError_ == 0) *writeError_ = written.error != 0 ? written.error : EIO;
  if (!buffer_.empty()) written_ = true;
  // A file that refuses lines loses them rather than growing the buffer without end.
  buffer_.clear();
  return ok;
}

// Writes the buffer once; later calls return at once. It leaves a pending wait alone, since
// EndWait appends to the string and may allocate. Setting written_ keeps Abandon from removing the
// file.
void TraceSink::EmergencyFlush() {
  if (emergencyFlushed_) return;
  emergencyFlushed_ = true;
  written_ = true;
  WriteWhole(fd_, buffer_.data(), buffer_.size());
  // clear() keeps the storage: nothing is freed here.
  buffer_.clear();
}

void TraceSink::EmergencyRegister(char kind, uint16_t address, uint8_t value) {
  EmergencyFlush();
  // The longest line takes 10 bytes: kind, space, four address digits, space, two value digits and
  // newline.
  char line[16];
  size_t length = 0;
  line[length++] = kind;
  line[length++] = ' ';
  char digits[4];
  int count = 0;
  do {
    digits[count++] = kHex[address & 0x0F];
    address = static_cast<uint16_t>(address >> 4);
  } while (address != 0);
  while (count > 0) line[length++] = digits[--count];
  line[length++] = ' ';
  line[length++] = kHex[value >> 4];
  line[length++] = kHex[value & 0x0F];
  line[length++] = '\n';
  WriteWhole(fd_, line, length);
}

void TraceSink::EmergencyLine(std::string_view prefix, std::string_view text) {
  EmergencyFlush();
  // Three separate writes, because joining the parts would need storage.
  WriteWhole(fd_, prefix.data(), prefix.size());
  WriteWhole(fd_, text.data(), text.size());
  WriteWhole(fd_, "\n", 1);
}

void TracePort::FlushRecords() {
  sink_->Flush();
  ForwardingPort::FlushRecords();
}

void TracePort::EmergencyFlush() {
  sink_->EmergencyFlush();
  ForwardingPort::EmergencyFlush();
}

void TracePort::EmergencyIdleWritten() {
  sink_->EmergencyOver();
  ForwardingPort::EmergencyIdleWritten();
}

void TracePort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  // The line goes to the file before the port is touched.
  sink_->EmergencyRegister('w', static_cast<uint16_t>(base + offset), value);
  ForwardingPort::EmergencyWrite(base, offset, value);
}

PortResult TracePort::WriteData(uint16_t base, uint8_t value) {
  sink_->Register('w', base, value);
  return ForwardingPort::WriteData(base, value);
}

PortRead TracePort::ReadStatus(uint16_t base) {
  const PortRead read = ForwardingPort::ReadStatus(base);
  // Status is at base + 1 and control at base + 2. The value is recorded whatever result the read
  // carries.
  sink_->Register('r', static_cast<uint16_t>(base + 1), read.value);
  return read;
}

PortRead TracePort::ReadControl(uint16_t base) {
  const PortRead read = ForwardingPort::ReadControl(base);
  sink_->Register('r', static_cast<uint16_t>(base + 2), read.value);
  return read;
}

PortResult TracePort::WriteControl(uint16_t base, uint8_t value) {
  sink_->Register('w', static_cast<uint16_t>(base + 2), value);
  return ForwardingPort::WriteControl(base, value);
}

void TracePort::WaitMs(int ms) {
  sink_->Wait(ms);
  ForwardingPort::WaitMs(ms);
}

void TracePort::NoteBusyLoop(int32_t iterations) {
  sink_->Count("loop", iterations);
  ForwardingPort::NoteBusyLoop(iterations);
}

void TracePort::NoteLoopCalibration(double nsPerIteration) {
  sink_->Decimal("loop-ns", nsPerIteration);
  ForwardingPort::NoteLoopCalibration(nsPerIteration);
}

void TracePort::NoteWaitNs(int64_t ns) {
  // The count is in nanoseconds, so three decimals give microseconds: 95000 becomes "us 95.000".
  sink_->Thousandths("us", ns);
  ForwardingPort::NoteWaitNs(ns);
}

void TracePort::NoteOperation(OperationPoint point) {
  switch (point) {
    // The hold begins before the inner port hears of the start, and at the end it is released,
    // with any flush that is due, before the call is passed on.
    case OperationPoint::Start: sink_->Hold(true); break;
    case OperationPoint::BetweenBytes: sink_->BetweenBytes(); break;
    case OperationPoint::End: sink_->Hold(false); break;
  }
  ForwardingPort::NoteOperation(point);
}

void TracePort::NotePulses(const PulseFigures& figures) {
  sink_->Line(PulseFiguresLine(figures));
  ForwardingPort::NotePulses(figures);
}

void TraceTone::StartTone(int hertz) {
  sink_->Line("beep");
  inner_.StartTone(hertz);
}
