// The hardware trace: a port wrapper and a Tone wrapper that write every event, one
// line each, to one trace file, and pass it on to what they wrap. Lines:
//   w ADDR VV   a register write (ADDR the absolute port address, e.g. 378, 37a)
//   r ADDR VV   a register read and the value it returned
//   ms N        a millisecond wait; waits that follow one another with nothing between
//               are one wait and one line (a long wait is slept in pieces)
//   loop N      a calibrated busy loop of N iterations
//   us U        the clock's part that ends every calibrated wait, U microseconds (3 decimals)
//   loop-ns F   the calibrated time of one loop iteration, in nanoseconds
//   beep        one attention tone
//   pulses N median_us M p99_us P max_us X over2x K
//               the measured pulses of a programming run, at its end (widths in
//               microseconds; over2x: pulses longer than twice their asked width)
//   ! TEXT      a violation of the hardware's rules that the simulated programmer saw,
//               next to the access that broke it (what, and at which device address)
// Addresses and values are lower-case hex, VV two digits; N is decimal. Lines are
// buffered and written out in large pieces, at Flush (the end of every device operation)
// and when the last wrapper goes. During a device operation the buffer is written out
// only between bytes, and room is reserved ahead, so recording a programming pulse
// neither writes nor allocates. The emergency handler writes the buffer and its own
// lines straight to the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "core/forwarding_port.h"
#include "platform/tone.h"

// Whether opening a trace file keeps what it holds (text lines) or starts it afresh (a
// waveform, which has one header).
enum class TraceFileMode { Append, Replace };

// The trace file, shared by the wrappers that write to it.
class TraceSink {
 public:
  // Opens path for appending (creating it when missing) without waiting for a reader;
  // nullptr and error on failure, and for a FIFO, a socket or a directory, which could
  // hold the program up or cannot hold a trace (a character device such as /dev/null
  // is taken).
  static std::shared_ptr<TraceSink> Open(const std::string& path, std::string& error,
                                         TraceFileMode mode = TraceFileMode::Append);
  explicit TraceSink(int fd) : fd_(fd) {}
  ~TraceSink();
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;

  void Register(char kind, uint16_t address, uint8_t value);
  void Count(std::string_view word, int64_t n);
  void Line(std::string_view text);
  // A wait of ms milliseconds, joined to the wait just before it when nothing came
  // between; its line is written with the next line.
  void Wait(int64_t ms);
  // "word N.DDD": thousandths written as a whole number and three decimals; formatted
  // by hand, since it is recorded inside pulses, where nothing may allocate.
  void Thousandths(std::string_view word, int64_t thousandths);
  // "word F": value with four decimals.
  void Decimal(std::string_view word, double value);
  // Writes out the buffered lines; false when the file refused them.
  bool Flush();
  // The errno of the first write out that failed (EIO when the file took no byte without
  // saying why); 0 while every one has gone through.
  int WriteError() const { return *writeError_; }
  // The same, kept past the sink's end, whose last write out it includes.
  std::shared_ptr<const int> WriteErrorRecord() const { return writeError_; }
  // While held, the buffer is written out only by BetweenBytes and Flush.
  void Hold(bool held);
  // Writes the buffer out when it is large.
  void BetweenBytes();
  // Drops the buffered lines of a run that recorded nothing worth keeping, and removes
  // the file when it was started afresh by this run and nothing has reached it, so a run
  // refused before the port was touched leaves no trace file behind.
  void Abandon();

  // For the emergency handler: the buffered lines, once, then register lines one at a
  // time, with write() alone.
  void EmergencyFlush();
  void EmergencyRegister(char kind, uint16_t address, uint8_t value);
  // prefix, text and a newline, with write() alone.
  void EmergencyLine(std::string_view prefix, std::string_view text);
  // The emergency idle is written: should the program go on (after a failed port
  // access), the lines buffered from now on are written out by a later emergency too.
  void EmergencyOver() { emergencyFlushed_ = false; }

 private:
  void MaybeFlush();
  void EndWait();

  int fd_;
  std::string buffer_;
  int64_t waitMs_ = 0;
  bool waiting_ = false;
  bool held_ = false;
  std::shared_ptr<int> writeError_ = std::make_shared<int>(0);
  volatile bool emergencyFlushed_ = false;
  volatile bool written_ = false;  // some line has reached the file
  std::string replacedPath_;       // a regular file opened afresh, else empty
};

class TracePort : public ForwardingPort {
 public:
  TracePort(std::unique_ptr<PortIo> inner, std::shared_ptr<TraceSink> sink)
      : ForwardingPort(std::move(inner)), sink_(std::move(sink)) {}

  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  void NoteBusyLoop(int32_t iterations) override;
  void NoteLoopCalibration(double nsPerIteration) override;
  void NoteWaitNs(int64_t ns) override;
  void NoteOperation(OperationPoint point) override;
  void NotePulses(const PulseFigures& figures) override;
  void FlushRecords() override;
  void EmergencyFlush() override;
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  void EmergencyIdleWritten() override;

  bool Flush() { return sink_->Flush(); }

 private:
  std::shared_ptr<TraceSink> sink_;
};

class TraceTone : public Tone {
 public:
  TraceTone(Tone& inner, std::shared_ptr<TraceSink> sink)
      : inner_(inner), sink_(std::move(sink)) {}
  void StartTone(int hertz) override;
  void StopTone() override { inner_.StopTone(); }
  bool Sounds() const override { return inner_.Sounds(); }

 private:
  Tone& inner_;
  std::shared_ptr<TraceSink> sink_;
};
