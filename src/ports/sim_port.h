// SimPort: a simulated programmer with a simulated EPROM in its socket, behind a port
// that speaks PC register values. It is modelled at the connector, which it keeps as a
// ProgrammerLines decoded by the wiring of core/programmer_wiring.h: control bits 0, 1
// and 3 and status bit 7 are inverted there, each latch takes the data register on the
// rising edge of its clock line (floating lines, high, while control bit 5 makes them
// inputs), the SignalLatch drives the address counter (counter reset held while
// counterReset is 1, one step on each rising edge of counterClock), and the read path
// puts four crossed data bits on the status lines, or lets them float (0x78) while the
// programmer is disabled. The chip and the rules stand on top of that connector.
//
// A programming pulse is the pulse as a whole: programLine falls while vppEnable,
// writeMode and programmerEnable are on, and rises again with all three still on and
// with the address and the DataLatch unchanged, at least 95 us later, with the program
// socket pattern and the supply the chip needs. Each such pulse counts at its address
// (the count starts again whenever the address changes); from the pulsesToProgram-th
// pulse on, every pulse leaves the cell holding cell AND DataLatch, since an EPROM's
// bits only go from 1 to 0. Bad cells never change. A weak cell is one programmed
// without enough margin: its 0 bits read as 1 at 6 V (the whole byte reads FF) until
// it has been given pulsesToProgram more pulses after the one that set its value; at
// 5 V it reads its value. Named weak cells of the starting chip start so.
//
// A chip not made yet (no VELKOR_SIM_SIZE, and a chip file that is missing or empty)
// takes its size when the program names the device type of its first device operation,
// as a user puts the right chip in the socket; a device read or a pulse before that
// (a program that names no type) takes the largest size. A chip file this run created
// and never sized is removed when the port goes.
//
// With a chip file, every cell that changes is written through to the file at once.
// The file is claimed with an exclusive lock, held until the process ends; a chip file
// that another program holds makes a port that is never available and never writes it.
//
// On top of the connector it checks the rules the real hardware punishes, each broken
// one a violation (counted, kept in a list, and passed to a sink such as the trace):
// the socket lines on every device read and pulse (the read pattern of the chip's
// size, or its program pattern while the programming voltage is on; only the program
// pattern for a pulse), the supply a chip needs to program, the pulse width, the
// settle waits around a pulse and after socket lines 0..3, and the bus rules (data
// latch and address steady while the pulse voltages are on, nothing latched or read
// with control bit 5 set, no read with write mode on, with the program line low or
// with the programmer disabled, no programming voltage while the programmer is
// disabled, nothing within 50 ms of a change of the enable), and, when the program
// ends, the idle state. A read with the program pattern and the programming voltage
// off is a read-back only when the data latch has been written since the socket
// latch was last written (a programming algorithm that reads back without a pulse).
// Time is what the program asks for: millisecond waits, busy loops at the calibrated
// time per iteration, and top-up waits; the checks need no clock of their own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "core/port_io.h"
#include "ports/programmer_lines.h"

// The chip sizes the simulator offers, 8 KiB to 512 KiB.
constexpr std::array<int32_t, 7> kSimChipSizes = {8192,   16384,  32768, 65536,
                                                  131072, 262144, 524288};
// "8K", "16K", ... "512K": the names the size settings use.
std::string SimChipSizeName(int32_t bytes);
bool IsSimChipSize(int64_t bytes);
// The size code of a chip size: 13 for 8 KiB up to 19 for 512 KiB.
int SimSizeCode(int32_t bytes);

struct SimSettings {
  std::string chipFile;            // empty: a blank chip that lives only in memory
  int32_t chipBytes = 524288;      // size of a chip that is created blank
  bool sizeGiven = false;          // chipBytes fixes the size (else the type gives it)
  int pulsesToProgram = 1;         // pulses at one address before its cell takes the data
  std::vector<int32_t> badCells;   // device addresses of cells that never change
  std::vector<int32_t> weakCells;  // device addresses of cells programmed without margin
  uint16_t base = 0x378;           // the only base address with a port
  int vccVolts = 0;                // 5 or 6: the only supply the chip programs at; 0: either
  bool strict = false;             // a run with any violation ends with exit status 3
  // The control register before the run's first access, which then writes the claim's
  // 0x0C, as the kernel does when a program claims the port: 0x0C is a parked port, the
  // idle 0x0B one that was not parked (the claim then clocks all three latches).
  uint8_t startControl = 0x0C;
};

// The shortest pulse that programs a cell, the shortest settle wait around a pulse, and
// the wait after a change of socket lines 0..3, in credited nanoseconds.
constexpr int64_t kSimMinPulseNs = 95'000;
constexpr int64_t kSimMinSettleNs = 4'750;
constexpr int64_t kSimSocketSettleNs = 50'000'000;
constexpr int64_t kSimEnableSettleNs = 50'000'000;
// Why a port whose chip file another program holds is not available.
constexpr const char* kSimChipInUse = "chip file in use by another program";
// How many violations the list keeps; the count goes on.
constexpr size_t kSimListedViolations = 100;

class SimPort : public PortIo {
 public:
  // A chip of the image's size (one of kSimChipSizes), or one not made yet for an empty
  // image; chipFd, when not -1, is an open read-write descriptor of the chip file that
  // the port takes over (createdFile: the file this run made, removed if never sized).
  SimPort(Clock& clock, const SimSettings& settings, std::vector<uint8_t> image,
          int chipFd = -1, std::string createdFile = {});
  ~SimPort() override;
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // The simulated registers never fail.
  PortResult WriteData(uint16_t base, uint8_t value) override;
  PortRead ReadStatus(uint16_t base) override;
  PortRead ReadControl(uint16_t base) override;
  PortResult WriteControl(uint16_t base, uint8_t value) override;
  void WaitMs(int ms) override;
  bool Available(uint16_t base, std::string& reason) override;
  // The simulated registers are memory and the chip file is written with pwrite, so the
  // ordinary writes serve the emergency handler too; nothing is buffered to flush.
  // The emergency idle has no waits by design, so while it is written the rules are
  // not checked (nor anything allocated); once it is written, the idle state is, and
  // a violation goes to the emergency sink alone.
  void EmergencyFlush() override {}
  void EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) override;
  uint8_t EmergencyControl(uint16_t base) override { return ReadControl(base).value; }
  void EmergencyIdleWritten() override;
  // Time is what the program asks for: the busy loops at the calibrated time per
  // iteration, and the top-up waits.
  void NoteBusyLoop(int32_t iterations) override;
  void NoteLoopCalibration(double nsPerIteration) override;
  void NoteWaitNs(int64_t ns) override;
  // The operation's points, its pulse figures and the records are the trace's; the
  // chip file is written through as cells change.
  void NoteOperation(OperationPoint) override {}
  // A chip not made yet takes the device type's size; the type is kept for the report.
  void NoteDeviceType(int32_t bytes, std::string_view part) override;
  void NotePulses(const PulseFigures&) override {}
  void FlushRecords() override {}

  // Writes the whole chip to its file if a write-through failed; true when the file
  // holds the chip (or there is no file).
  bool Flush();

  // Makes the port stand for a chip file that another program holds: it lets go of
  // any file it has and from now on is never available at its base.
  void MarkChipHeldElsewhere(const std::string& file);
  // The chip file that another program holds; empty when the port is available.
  const std::string& HeldChipFile() const { return heldFile_; }

  // What the simulated hardware holds, for tests.
  const std::vector<uint8_t>& Chip() const { return image_; }
  uint32_t Counter() const { return lines_.counter; }
  int32_t DeviceAddress() const;
  uint8_t SocketLatch() const { return lines_.socketLatch.value; }
  uint8_t SignalLatch() const { return lines_.signalLatch.value; }
  uint8_t DataLatch() const { return lines_.dataLatch.value; }
  bool ProgrammerEnabled() const;
  // Whether the chip has its size yet.
  bool Sized() const { return !image_.empty(); }
  // When the chip and the last device type named differ in size: a line that says so
  // and one with what to do, joined by a newline; else the empty text.
  std::string SizeMismatchLine() const;
  // Programming pulses that took effect (met every condition), in all.
  int64_t PulsesGiven() const { return pulsesGiven_; }
  // Control writes that changed bits 4..7 (which the layer must never do).
  int ControlHighBitChanges() const { return controlHighBitChanges_; }

  // Violations of the hardware's rules, in all, and the first kSimListedViolations of
  // them as one line each ("device read with the programmer disabled at 000123").
  int64_t ViolationCount() const { return violationCount_; }
  const std::vector<std::string>& Violations() const { return violations_; }
  // Called with the line of every violation as it happens.
  void SetViolationSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
  // Called with the line of a violation seen after the emergency idle; it must use
  // system calls only.
  void SetEmergencyViolationSink(std::function<void(std::string_view)> sink) {
    emergencySink_ = std::move(sink);
  }
  // The time the program has waited so far, as credited to it.
  int64_t CreditedNs() const { return nowNs_; }
  // Size code of the chip: 13 for 8 KiB up to 19 for 512 KiB.
  int SizeCode() const { return sizeCode_; }
  // Whether the cell at address still reads FF at 6 V.
  bool IsWeak(int32_t address) const;

  // The program is ending: in a run that wrote the port at all, anything but the idle
  // state (SignalLatch 0x81, write mode and socket line 0 off, DataLatch 0, the
  // programmer disabled) is a violation. Socket lines 1..3 and 5..7 are not checked.
  void CheckProgramEnd();

 private:
  bool PulseConditions() const;
  bool InPulse() const;
  // What follows a latch taking its value (the connector has it already), given the
  // latch and the counter as they were.
  void SocketLatched(uint8_t before);
  void SignalLatched(uint8_t before, uint32_t counterBefore);
  void DataLatched();
  void CounterMoved(uint32_t before);
  // The handlers of the latches that a control write clocked, from the lines before.
  void LatchesClocked(const ProgrammerLines& before, uint8_t clocked);
  void CheckPulse();
  void StartPulse();
  void EndPulse();
  void ApplyPulse();
  void StoreCell(int32_t address, uint8_t value);

  // The checks of sim_port_rules.cpp.
  // A violation at the current address, or at the address given.
  void Violation(std::string_view what);
  void Violation(std::string_view what, int32_t at);
  std::string ChipName() const;
  void CheckDeviceRead();
  bool CheckPulseStart();
  void NoteSettingChange();
  void CheckSocketSettle(bool completesClock);
  void CheckEnableSettle();
  void CheckVppWithoutEnable();
  size_t DescribeNotIdle(char* out, size_t size) const;
  bool ReadBackWithoutVpp() const;
  void ApplyClaim();
  void StrengthenOrWeaken(int32_t address, bool changed);
  void SizeChip(int32_t bytes);
  void EnsureSized();
  uint32_t CounterModulus() const;

  Clock& clock_;
  uint16_t base_;
  int pulsesToProgram_;
  std::vector<uint8_t> image_;
  std::vector<bool> bad_;
  // The weak cells and the pulses each still needs; 0 once it reads right at 6 V.
  struct WeakCell {
    int32_t address;
    int pulsesLeft;
  };
  std::vector<WeakCell> weak_;
  int chipFd_;
  std::string createdFile_;       // the chip file this run made, until it is sized
  std::string chipFile_;          // the chip file's name, for the report
  bool sizeGiven_;                // the size came from VELKOR_SIM_SIZE
  std::vector<int32_t> badCells_, weakCells_;  // applied when the chip is sized
  int32_t typeBytes_ = 0;         // the size of the last device type named
  std::string typePart_;          // and its part number
  bool dirty_ = false;
  int chipWriteError_ = 0;  // a programmed byte the chip file refused, until reported
  bool heldElsewhere_ = false;
  std::string heldFile_;

  ProgrammerLines lines_;        // the connector: registers, latches, counter
  bool claimed_ = false;         // the claim's write has been applied
  uint8_t strayControl_ = 0x0C;  // what a control write at another base left

  int pulsesHere_ = 0;
  bool pulseArmed_ = false;
  int32_t pulseAddress_ = 0;
  uint8_t pulseData_ = 0;
  int64_t pulsesGiven_ = 0;
  int controlHighBitChanges_ = 0;

  int sizeCode_;
  int vccVolts_;
  double nsPerIteration_ = 0;
  int64_t nowNs_ = 0;
  // A calibrated wait under way: its loop's credited time and when it began on the clock.
  bool loopOpen_ = false;
  int64_t loopCreditNs_ = 0;
  uint64_t loopStartNs_ = 0;
  int64_t settingChangedNs_ = 0;  // last change of what a pulse depends on
  int64_t pulseStartNs_ = 0;
  bool pulseSpoilt_ = false;      // a pulse under way that breaks a rule programs nothing
  bool settleAfterDue_ = false;   // a pulse has ended; the next change must wait
  int64_t pulseEndNs_ = 0;
  bool socketSettling_ = false;   // socket lines 0..3 changed; the next access must wait
  int64_t socketChangedNs_ = 0;
  bool enableSettling_ = false;   // the enable changed; the next access must wait
  int64_t enableChangedNs_ = 0;
  bool dataSinceSocket_ = false;  // the DataLatch was written after the SocketLatch
  bool portWritten_ = false;      // the program wrote the port at all
  int64_t violationCount_ = 0;
  std::vector<std::string> violations_;
  std::string lastViolation_;
  std::function<void(std::string_view)> sink_;
  std::function<void(std::string_view)> emergencySink_;
  bool emergency_ = false;  // the emergency idle is being written
};

// Builds a simulator from settings: opens and claims the chip file (creating it when
// missing: blank with chipBytes bytes when the size is given, else empty, for the first
// device type to size) or makes an in-memory chip. A chip file held by another program
// gives a port that is not available. A size given that an existing chip file does not
// hold is refused. On failure returns nullptr and sets error to one line.
std::unique_ptr<SimPort> CreateSimPort(Clock& clock, const SimSettings& settings,
                                       std::string& error);
