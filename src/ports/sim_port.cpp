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

// ERROR (status bit 3) is not driven by the programmer and floats high.
constexpr uint8_t kFloatingError = 0x08;

// The connector as the port leaves it when claimed: every line known, the control
// register 0x0C, the latches and the counter 0; floating data lines read high.
ProgrammerLines ClaimedLines() {
  ProgrammerLines lines;
  lines.controlKnown = true;
  lines.control = 0x0C;
  lines.dataKnown = true;
  lines.signalLatch = {0, 0xFF};
  lines.socketLatch = {0, 0xFF};
  lines.dataLatch = {0, 0xFF};
  lines.counterKnown = true;
  lines.floatingData = {0xFF, 0xFF};
  return lines;
}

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
                 int chipFd, std::string createdFile)
    : clock_(clock),
      base_(settings.base),
      pulsesToProgram_(settings.pulsesToProgram),
      image_(std::move(image)),
      bad_(image_.size(), false),
      chipFd_(chipFd),
      createdFile_(std::move(createdFile)),
      chipFile_(settings.chipFile),
      sizeGiven_(settings.sizeGiven),
      badCells_(settings.badCells),
      weakCells_(settings.weakCells),
      lines_(ClaimedLines()),
      sizeCode_(SimSizeCode(static_cast<int32_t>(image_.size()))),
      vccVolts_(settings.vccVolts) {
  lines_.control = settings.startControl;
  for (int32_t address : badCells_) {
    if (address >= 0 && static_cast<size_t>(address) < bad_.size()) bad_[address] = true;
  }
  for (int32_t address : weakCells_) {
    if (address >= 0 && static_cast<size_t>(address) < image_.size()) {
      weak_.push_back({address, pulsesToProgram_});
    }
  }
  if (Sized()) createdFile_.clear();
}

SimPort::~SimPort() {
  Flush();
  if (chipFd_ >= 0) close(chipFd_);
  // A chip file made by this run that no operation ever sized is left as it was found.
  if (!Sized() && !createdFile_.empty()) unlink(createdFile_.c_str());
}

// The chip is put in the socket: blank, of the size given, with the named bad and weak
// cells, written out to the chip file.
void SimPort::SizeChip(int32_t bytes) {
  image_.assign(static_cast<size_t>(bytes), 0xFF);
  bad_.assign(image_.size(), false);
  for (int32_t address : badCells_) {
    if (address >= 0 && static_cast<size_t>(address) < bad_.size()) bad_[address] = true;
  }
  weak_.clear();
  for (int32_t address : weakCells_) {
    if (address >= 0 && static_cast<size_t>(address) < image_.size()) {
      weak_.push_back({address, pulsesToProgram_});
    }
  }
  sizeCode_ = SimSizeCode(bytes);
  createdFile_.clear();
  if (chipFd_ >= 0 && !WriteAll(chipFd_, image_.data(), image_.size(), 0)) dirty_ = true;
}

// A device read or a pulse on a chip that no type has sized: the largest chip.
void SimPort::EnsureSized() {
  if (!Sized()) SizeChip(kSimChipSizes.back());
}

void SimPort::NoteDeviceType(int32_t bytes, std::string_view part) {
  typeBytes_ = bytes;
  typePart_ = std::string(part);
  if (!Sized() && !heldElsewhere_ && IsSimChipSize(bytes)) SizeChip(bytes);
}

std::string SimPort::SizeMismatchLine() const {
  if (!Sized() || !IsSimChipSize(typeBytes_) || typeBytes_ == static_cast<int32_t>(image_.size())) {
    return {};
  }
  const std::string chip = std::to_string(image_.size() / 1024) + " KiB";
  const std::string type = std::to_string(typeBytes_ / 1024) + " KiB";
  const std::string size = SimChipSizeName(typeBytes_);  // for a chip without a file
  const std::string part = typePart_.empty() ? "device type" : typePart_;
  if (chipFile_.empty()) {
    const std::string statement = "the simulated chip is " + chip + " and the " + part +
                                  " takes " + type + ": its socket lines do not fit it\n";
    if (!sizeGiven_) return statement + "(start again, and the chip takes the type's size)";
    return statement + "(set VELKOR_SIM_SIZE=" + size + ", or leave it unset)";
  }
  // A chip file keeps its size (a size setting that disagrees is refused), so the remedy
  // is a chip file made afresh.
  return "the simulated chip is " + chip + " (" + chipFile_ + ") and the " + part + " takes " +
         type + ": its socket lines do not fit it\n(remove " + chipFile_ +
         ", or give VELKOR_SIM_CHIP another file)";
}

// The count the address counter wraps at: the chip's size, or the largest before it has one.
uint32_t SimPort::CounterModulus() const {
  return static_cast<uint32_t>(Sized() ? image_.size() : kSimChipSizes.back());
}

bool SimPort::Flush() {
  if (chipFd_ < 0 || !dirty_) return true;
  dirty_ = !WriteAll(chipFd_, image_.data(), image_.size(), 0);
  return !dirty_;
}

int32_t SimPort::DeviceAddress() const {
  return static_cast<int32_t>(lines_.counter % CounterModulus());
}

bool SimPort::ProgrammerEnabled() const {
  return (lines_.control & ControlBit::ProgrammerOff) == 0;
}

bool SimPort::PulseConditions() const {
  return (SignalLatch() & SignalBit::VppEnable) && (SocketLatch() & SocketBit::WriteMode) &&
         ProgrammerEnabled();
}

// programLine low with the programming voltage and write mode on.
bool SimPort::InPulse() const {
  return !(SignalLatch() & SignalBit::ProgramLine) && (SignalLatch() & SignalBit::VppEnable) &&
         (SocketLatch() & SocketBit::WriteMode);
}

PortResult SimPort::WriteData(uint16_t base, uint8_t value) {
  if (base != base_) return {};
  ApplyClaim();
  CheckSocketSettle(false);
  CheckEnableSettle();
  portWritten_ = true;
  DecodeDataWrite(lines_, value);
  return {};
}

PortRead SimPort::ReadStatus(uint16_t base) {
  if (base != base_) return {kFloatingStatus, 0};
  ApplyClaim();
  CheckSocketSettle(false);
  CheckEnableSettle();
  if (ProgrammerEnabled()) EnsureSized();
  CheckDeviceRead();
  if (!ProgrammerEnabled()) return {kFloatingStatus, 0};
  uint8_t cell = image_[DeviceAddress()];
  // At 6 V the word line passes a weak cell's marginal 0 bits: they read 1.
  if (!(SignalLatch() & SignalBit::VccSelect) && IsWeak(DeviceAddress())) cell = 0xFF;
  const Nibble half = (SignalLatch() & SignalBit::NibbleSelect) ? Nibble::Upper : Nibble::Lower;
  return {static_cast<uint8_t>(StatusOfByte(cell, half) | kFloatingError), 0};
}

PortRead SimPort::ReadControl(uint16_t base) {
  if (base != base_) return {strayControl_, 0};
  ApplyClaim();
  // The read of a read-modify-write that ends a socket clock pulse belongs to the write.
  CheckSocketSettle((lines_.control & ControlBit::SocketClock) == 0);
  CheckEnableSettle();
  return {lines_.control, 0};
}

PortResult SimPort::WriteControl(uint16_t base, uint8_t value) {
  if (base != base_) {
    strayControl_ = value;
    return {};
  }
  ApplyClaim();
  CheckSocketSettle(!(lines_.control & ControlBit::SocketClock) &&
                    value == (lines_.control | ControlBit::SocketClock));
  CheckEnableSettle();
  portWritten_ = true;
  if ((value ^ lines_.control) & 0xF0) ++controlHighBitChanges_;
  const bool enableChanges = (value ^ lines_.control) & ControlBit::ProgrammerOff;
  if (enableChanges) NoteSettingChange();
  const ProgrammerLines before = lines_;
  const uint8_t clocked = DecodeControlWrite(lines_, value);
  if (clocked != 0 && (value & ControlBit::DataLinesInput)) {
    Violation("latch written with control bit 5 set");
  }
  LatchesClocked(before, clocked);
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
  const ProgrammerLines before = lines_;
  const uint8_t clocked = DecodeControlWrite(lines_, kClaimControl);
  if (clocked == 0) return;
  Violation("latch clocked outside a latch write (by the port's claim)");
  LatchesClocked(before, clocked);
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

void SimPort::LatchesClocked(const ProgrammerLines& before, uint8_t clocked) {
  if (clocked & ControlBit::SocketClock) SocketLatched(before.socketLatch.value);
  if (clocked & ControlBit::SignalClock) SignalLatched(before.signalLatch.value, before.counter);
  if (clocked & ControlBit::DataClock) DataLatched();
}

// The SocketLatch has taken a new value; a change of lines 0..3 needs its settle wait.
void SimPort::SocketLatched(uint8_t before) {
  const uint8_t value = SocketLatch();
  if (value != before) NoteSettingChange();
  dataSinceSocket_ = false;
  if ((value ^ before) & 0x0F) {
    socketSettling_ = true;
    socketChangedNs_ = nowNs_;
  }
}

// The SignalLatch has taken a new value, and the address counter has followed its
// lines; the programming pulse follows them too.
void SimPort::SignalLatched(uint8_t before, uint32_t counterBefore) {
  const uint8_t value = SignalLatch();
  uint8_t rising = static_cast<uint8_t>(~before & value);
  uint8_t falling = static_cast<uint8_t>(before & ~value);
  if ((before ^ value) & (SignalBit::VppEnable | SignalBit::VccSelect)) NoteSettingChange();
  CounterMoved(counterBefore);
  CheckPulse();
  if (rising & SignalBit::VppEnable) CheckVppWithoutEnable();
  if ((rising & SignalBit::ProgramLine) && pulseArmed_) EndPulse();
  if ((falling & SignalBit::ProgramLine) && PulseConditions()) StartPulse();
}

void SimPort::DataLatched() {
  if ((SignalLatch() & SignalBit::VppEnable) && (SocketLatch() & SocketBit::WriteMode)) {
    Violation("data latch written with the programming voltage and write mode on");
  }
  NoteSettingChange();
  dataSinceSocket_ = true;
}

// The address counter has moved from before: a new address starts its pulse count.
void SimPort::CounterMoved(uint32_t before) {
  const uint32_t size = CounterModulus();
  if (lines_.counter % size == before % size) return;
  pulsesHere_ = 0;
  // Reported at the address the pulse was given at.
  if (InPulse()) Violation("address changed during a pulse", static_cast<int32_t>(before % size));
  NoteSettingChange();
}

// A pulse under way is spoilt when a condition drops or its address or data changes.
void SimPort::CheckPulse() {
  if (!pulseArmed_) return;
  if (!PulseConditions() || DeviceAddress() != pulseAddress_ || DataLatch() != pulseData_) {
    pulseArmed_ = false;
  }
}

void SimPort::ApplyPulse() {
  EnsureSized();
  ++pulsesGiven_;
  ++pulsesHere_;
  int32_t address = DeviceAddress();
  if (bad_[address]) return;
  if (pulsesHere_ < pulsesToProgram_) {
    StrengthenOrWeaken(address, false);
    return;
  }
  uint8_t value = image_[address] & DataLatch();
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
  // Without a size setting the chip is made when a device type gives its size.
  const size_t givenBytes = settings.sizeGiven ? static_cast<size_t>(settings.chipBytes) : 0;
  if (settings.chipFile.empty()) {
    return std::make_unique<SimPort>(clock, settings, std::vector<uint8_t>(givenBytes, 0xFF));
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
  struct stat info {};
  // An empty chip file is one not made yet, as a missing one is.
  const bool empty = created || (fstat(fd, &info) == 0 && info.st_size == 0);
  if (empty) {
    image.assign(givenBytes, 0xFF);
    if (!WriteAll(fd, image.data(), image.size(), 0)) {
      error = ChipError(file, "cannot write the blank chip");
      close(fd);
      if (created) unlink(file.c_str());
      return nullptr;
    }
  } else {
    if (fstat(fd, &info) != 0 || !IsSimChipSize(info.st_size)) {
      error = ChipError(file, std::to_string(info.st_size) +
                                  " bytes is not a chip size (8K 16K 32K 64K 128K 256K 512K)");
      close(fd);
      return nullptr;
    }
    if (settings.sizeGiven && info.st_size != settings.chipBytes) {
      error = "VELKOR_SIM_SIZE is " + SimChipSizeName(settings.chipBytes) + " but " + file +
              " holds " + std::to_string(info.st_size) + " bytes";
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
  return std::make_unique<SimPort>(clock, settings, std::move(image), fd,
                                   created ? file : std::string());
}
