// The simulated programmer and its EPROM. Register values come in as a PC port has
// them and are turned into connector levels here; the chip file is the EPROM's
// memory between runs.
#include "ports/sim_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/programmer_wiring.h"
#include "linux/whole_transfer.h"

namespace {

// Control bits that a PC port inverts on the way to the connector.
constexpr uint8_t kInvertedControl = 0x0B;
// Status lines with nothing driving them: all high, BUSY read back inverted.
constexpr uint8_t kFloatingStatus = 0x78;

// The data bits that appear on status lines 7, 6, 5 and 4, by nibbleSelect.
constexpr std::array<uint8_t, 4> kUpperLines = {0x40, 0x80, 0x20, 0x10};
constexpr std::array<uint8_t, 4> kLowerLines = {0x04, 0x08, 0x02, 0x01};

bool WriteAll(int fd, const uint8_t* bytes, size_t count, off_t offset) {
  return WriteWholeAt(fd, bytes, count, offset).bytes == count;
}

bool ReadAll(int fd, uint8_t* bytes, size_t count) {
  return ReadWholeAt(fd, bytes, count, 0).bytes == count;
}

std::string ChipError(const std::string& file, const std::string& what) {
  return "VELKOR_SIM_CHIP: " + file + ": " + what;
}

enum class ChipClaim { Claimed, HeldElsewhere };

// Claims the chip file as a port is claimed: an exclusive lock, not waited for, that
// lasts as long as the descriptor, so until the process ends. A file system that
// keeps no locks leaves the file unclaimed but usable, as it was before locks.
ChipClaim ClaimChipFile(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return ChipClaim::Claimed;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? ChipClaim::HeldElsewhere : ChipClaim::Claimed;
  }
}

}  // namespace

std::string SimChipSizeName(int32_t bytes) { return std::to_string(bytes / 1024) + "K"; }

int SimSizeCode(int32_t bytes) {
  int code = 0;
  while (code < 31 && (int32_t{1} << code) < bytes) ++code;
  return code;
}

bool IsSimChipSize(int64_t bytes) {
  for (int32_t size : kSimChipSizes) {
    if (bytes == size) return true;
  }
  return false;
}

SimPort::SimPort(Clock& clock, const SimSettings& settings, std::vector<uint8_t> image,
                 int chipFd)
    : clock_(clock),
      base_(settings.base),
      pulsesToProgram_(settings.pulsesToProgram),
      image_(std::move(image)),
      bad_(image_.size(), false),
      chipFd_(chipFd),
      sizeCode_(SimSizeCode(static_cast<int32_t>(image_.size()))),
      vccVolts_(settings.vccVolts) {
  control_ = settings.startControl;
  for (int32_t address : settings.badCells) {
    if (address >= 0 && static_cast<size_t>(address) < bad_.size()) bad_[address] = true;
  }
  for (int32_t address : settings.weakCells) {
    if (address >= 0 && static_cast<size_t>(address) < image_.size()) {
      weak_.push_back({address, pulsesToProgram_});
    }
  }
}

SimPort::~SimPort() {
  Flush();
  if (chipFd_ >= 0) close(chipFd_);
}

bool SimPort::Flush() {
  if (chipFd_ < 0 || !dirty_) return true;
  dirty_ = !WriteAll(chipFd_, image_.data(), image_.size(), 0);
  return !dirty_;
}

int32_t SimPort::DeviceAddress() const {
  return static_cast<int32_t>(counter_ % static_cast<uint32_t>(image_.size()));
}

bool SimPort::ProgrammerEnabled() const { return (control_ & ControlBit::ProgrammerOff) == 0; }

bool SimPort::PulseConditions() const {
  return (signalLatch_ & SignalBit::VppEnable) && (socketLatch_ & SocketBit::WriteMode) &&
         ProgrammerEnabled();
}

// programLine low with the programming voltage and write mode on.
bool SimPort::InPulse() const {
  return !(signalLatch_ & SignalBit::ProgramLine) && (signalLatch_ & SignalBit::VppEnable) &&
         (socketLatch_ & SocketBit::WriteMode);
}

PortResult SimPort::WriteData(uint16_t base, uint8_t value) {
  if (base != base_) return {};
  ApplyClaim();
  CheckSocketSettle(false);
  CheckEnableSettle();
  portWritten_ = true;
  data_ = value;
  return {};
}

PortRead SimPort::ReadStatus(uint16_t base) {
  if (base != base_) return {kFloatingStatus, 0};
  ApplyClaim();
  CheckSocketSettle(false);
  CheckEnableSettle();
  CheckDeviceRead();
  if (!ProgrammerEnabled()) return {kFloatingStatus, 0};
  uint8_t cell = image_[DeviceAddress()];
  // At 6 V the word line passes a weak cell's marginal 0 bits: they read 1.
  if (!(signalLatch_ & SignalBit::VccSelect) && IsWeak(DeviceAddress())) cell = 0xFF;
  const auto& lines = (signalLatch_ & SignalBit::NibbleSelect) ? kUpperLines : kLowerLines;
  uint8_t levels = 0;
  for (int i = 0; i < 4; ++i) {
    if (cell & lines[i]) levels |= static_cast<uint8_t>(0x80 >> i);
  }
  // ERROR (bit 3) is not driven by the programmer and floats high.
  return {static_cast<uint8_t>((levels ^ 0x80) | 0x08), 0};
}

PortRead SimPort::ReadControl(uint16_t base) {
  if (base != base_) return {strayControl_, 0};
  ApplyClaim();
  // The read of a read-modify-write that ends a socket clock pulse belongs to the write.
  CheckSocketSettle((control_ & ControlBit::SocketClock) == 0);
  CheckEnableSettle();
  return {control_, 0};
}

PortResult SimPort::WriteControl(uint16_t base, uint8_t value) {
  if (base != base_) {
    strayControl_ = value;
    return {};
  }
  ApplyClaim();
  CheckSocketSettle(!(control_ & ControlBit::SocketClock) &&
                    value == (control_ | ControlBit::SocketClock));
  CheckEnableSettle();
  portWritten_ = true;
  if ((value ^ control_) & 0xF0) ++controlHighBitChanges_;
  const bool enableChanges = (value ^ control_) & ControlBit::ProgrammerOff;
  if (enableChanges) NoteSettingChange();
  uint8_t before = control_ ^ kInvertedControl;
  uint8_t after = value ^ kInvertedControl;
  control_ = value;
  uint8_t rising = static_cast<uint8_t>(~before & after);
  if (rising & ControlBit::SocketClock) SetSocketLatch(LatchInput(value));
  if (rising & ControlBit::SignalClock) SetSignalLatch(LatchInput(value));
  if (rising & ControlBit::DataClock) SetDataLatch(LatchInput(value));
  CheckPulse();
  if (enableChanges) {
    enableSettling_ = true;
    enableChangedNs_ = nowNs_;
    CheckVppWithoutEnable();
  }
  return {std::exchange(chipWriteError_, 0)};
}

// The claim's write of 0x0C before the run's first access. A clock line it raises
// clocks its latch with whatever the data lines hold, which no latch write of the
// program asked for.
void SimPort::ApplyClaim() {
  if (claimed_) return;
  claimed_ = true;
  constexpr uint8_t kClaimControl = 0x0C;
  constexpr uint8_t kClockLines =
      ControlBit::SocketClock | ControlBit::SignalClock | ControlBit::DataClock;
  const uint8_t before = control_ ^ kInvertedControl;
  const uint8_t after = kClaimControl ^ kInvertedControl;
  const uint8_t rising = static_cast<uint8_t>(~before & after & kClockLines);
  control_ = kClaimControl;
  if (rising == 0) return;
  Violation("latch clocked outside a latch write (by the port's claim)");
  if (rising & ControlBit::SocketClock) SetSocketLatch(LatchInput(kClaimControl));
  if (rising & ControlBit::SignalClock) SetSignalLatch(LatchInput(kClaimControl));
  if (rising & ControlBit::DataClock) SetDataLatch(LatchInput(kClaimControl));
}

void SimPort::WaitMs(int ms) {
  if (ms > 0) nowNs_ += static_cast<int64_t>(ms) * 1'000'000;
  clock_.DelayMs(ms);
}

// A calibrated wait is a loop and then the clock's part. The wait is credited with
// what its loop should take plus the clock's part, or with the time the clock saw pass,
// whichever is longer: a loop that an interruption stretched leaves the clock little to
// do, and the wait still lasted as long as it really did.
void SimPort::NoteBusyLoop(int32_t iterations) {
  loopCreditNs_ = iterations > 0 ? std::llround(iterations * nsPerIteration_) : 0;
  loopStartNs_ = clock_.NowNs();
  loopOpen_ = true;
  nowNs_ += loopCreditNs_;
}

void SimPort::NoteLoopCalibration(double nsPerIteration) {
  nsPerIteration_ = nsPerIteration > 0 ? nsPerIteration : 0;
}

void SimPort::NoteWaitNs(int64_t ns) {
  int64_t credit = ns > 0 ? ns : 0;
  if (loopOpen_) {
    loopOpen_ = false;
    const auto seen = static_cast<int64_t>(clock_.NowNs() - loopStartNs_);
    credit = std::max(credit, seen - loopCreditNs_);
  }
  nowNs_ += credit;
}

void SimPort::EmergencyWrite(uint16_t base, uint16_t offset, uint8_t value) {
  emergency_ = true;
  if (offset == 0) WriteData(base, value);
  if (offset == 2) WriteControl(base, value);
}

bool SimPort::Available(uint16_t base, std::string& reason) {
  if (base != base_) {
    reason = "no such port";
    return false;
  }
  if (!heldElsewhere_) return true;
  reason = kSimChipInUse;
  return false;
}

void SimPort::MarkChipHeldElsewhere(const std::string& file) {
  Flush();
  if (chipFd_ >= 0) close(chipFd_);
  chipFd_ = -1;
  heldElsewhere_ = true;
  heldFile_ = file;
}

// The SocketLatch takes a new value; a change of lines 0..3 needs its settle wait.
void SimPort::SetSocketLatch(uint8_t value) {
  if (value != socketLatch_) NoteSettingChange();
  dataSinceSocket_ = false;
  if ((value ^ socketLatch_) & 0x0F) {
    socketSettling_ = true;
    socketChangedNs_ = nowNs_;
  }
  socketLatch_ = value;
}

// The SignalLatch takes a new value: the address counter and the programming pulse
// follow its lines.
void SimPort::SetSignalLatch(uint8_t value) {
  uint8_t before = signalLatch_;
  signalLatch_ = value;
  uint8_t rising = static_cast<uint8_t>(~before & value);
  uint8_t falling = static_cast<uint8_t>(before & ~value);
  if ((before ^ value) & (SignalBit::VppEnable | SignalBit::VccSelect)) NoteSettingChange();
  if (value & SignalBit::CounterReset) {
    SetCounter(0);
  } else if (rising & SignalBit::CounterClock) {
    SetCounter(counter_ + 1);
  }
  CheckPulse();
  if (rising & SignalBit::VppEnable) CheckVppWithoutEnable();
  if ((rising & SignalBit::ProgramLine) && pulseArmed_) EndPulse();
  if ((falling & SignalBit::ProgramLine) && PulseConditions()) StartPulse();
}

void SimPort::SetDataLatch(uint8_t value) {
  if ((signalLatch_ & SignalBit::VppEnable) && (socketLatch_ & SocketBit::WriteMode)) {
    Violation("data latch written with the programming voltage and write mode on");
  }
  NoteSettingChange();
  dataLatch_ = value;
  dataSinceSocket_ = true;
}

void SimPort::SetCounter(uint32_t value) {
  uint32_t size = static_cast<uint32_t>(image_.size());
  if (value % size != counter_ % size) {
    pulsesHere_ = 0;
    if (InPulse()) Violation("address changed during a pulse");
    NoteSettingChange();
  }
  counter_ = value;
}

// A pulse under way is spoilt when a condition drops or its address or data changes.
void SimPort::CheckPulse() {
  if (!pulseArmed_) return;
  if (!PulseConditions() || DeviceAddress() != pulseAddress_ || dataLatch_ != pulseData_) {
    pulseArmed_ = false;
  }
}

void SimPort::ApplyPulse() {
  ++pulsesGiven_;
  ++pulsesHere_;
  int32_t address = DeviceAddress();
  if (bad_[address]) return;
  if (pulsesHere_ < pulsesToProgram_) {
    StrengthenOrWeaken(address, false);
    return;
  }
  uint8_t value = image_[address] & dataLatch_;
  const bool changed = value != image_[address];
  if (changed) StoreCell(address, value);
  StrengthenOrWeaken(address, changed);
}

bool SimPort::IsWeak(int32_t address) const {
  for (const WeakCell& cell : weak_) {
    if (cell.address == address) return cell.pulsesLeft > 0;
  }
  return false;
}

// A pulse that sets a weak cell's value leaves it needing pulsesToProgram more; every
// other pulse at it brings it one nearer to reading right at 6 V.
void SimPort::StrengthenOrWeaken(int32_t address, bool changed) {
  for (WeakCell& cell : weak_) {
    if (cell.address != address) continue;
    if (changed) {
      cell.pulsesLeft = pulsesToProgram_;
    } else if (cell.pulsesLeft > 0) {
      --cell.pulsesLeft;
    }
  }
}

void SimPort::StoreCell(int32_t address, uint8_t value) {
  image_[address] = value;
  if (chipFd_ < 0) return;
  const TransferResult written = WriteWholeAt(chipFd_, &image_[address], 1, address);
  if (written.bytes == 1) return;
  dirty_ = true;
  // The chip file no longer holds what the chip does: the access fails, as a port's
  // that went away, rather than let the run report a byte the file lacks.
  chipWriteError_ = written.error != 0 ? written.error : EIO;
}

std::unique_ptr<SimPort> CreateSimPort(Clock& clock, const SimSettings& settings,
                                       std::string& error) {
  if (settings.chipFile.empty()) {
    std::vector<uint8_t> blank(static_cast<size_t>(settings.chipBytes), 0xFF);
    return std::make_unique<SimPort>(clock, settings, std::move(blank));
  }
  const std::string& file = settings.chipFile;
  int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created = true;
  }
  if (fd < 0) {
    error = ChipError(file, std::strerror(errno));
    return nullptr;
  }
  // Another program's chip is neither read nor written: this port stays unavailable.
  if (ClaimChipFile(fd) == ChipClaim::HeldElsewhere) {
    close(fd);
    std::vector<uint8_t> blank(static_cast<size_t>(settings.chipBytes), 0xFF);
    auto sim = std::make_unique<SimPort>(clock, settings, std::move(blank));
    sim->MarkChipHeldElsewhere(file);
    return sim;
  }
  std::vector<uint8_t> image;
  if (created) {
    image.assign(static_cast<size_t>(settings.chipBytes), 0xFF);
    if (!WriteAll(fd, image.data(), image.size(), 0)) {
      error = ChipError(file, "cannot write the blank chip");
      close(fd);
      unlink(file.c_str());
      return nullptr;
    }
  } else {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !IsSimChipSize(info.st_size)) {
      error = ChipError(file, std::to_string(info.st_size) +
                                  " bytes is not a chip size (8K 16K 32K 64K 128K 256K 512K)");
      close(fd);
      return nullptr;
    }
    image.resize(static_cast<size_t>(info.st_size));
    if (!ReadAll(fd, image.data(), image.size())) {
      error = ChipError(file, "cannot read it");
      close(fd);
      return nullptr;
    }
  }
  return std::make_unique<SimPort>(clock, settings, std::move(image), fd);
}
