// The simulated chip's sizes and the chip file that keeps the EPROM between runs: the
// file's claim, its reading and checking at start-up, the sizing of a chip not made
// yet, and the writes that keep the file what the chip holds. The connector and the
// cells' behaviour under pulses stay in sim_port.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "linux/whole_transfer.h"
#include "ports/sim_port.h"

namespace {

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

// The chip is put in the socket: blank, of the size given, with the named bad, weak and
// flaky cells, written out to the chip file.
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
  NameFlakyCells();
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

bool SimPort::Flush() {
  if (chipFd_ < 0 || !dirty_) return true;
  dirty_ = !WriteAll(chipFd_, image_.data(), image_.size(), 0);
  return !dirty_;
}

void SimPort::MarkChipHeldElsewhere(const std::string& file) {
  Flush();
  if (chipFd_ >= 0) close(chipFd_);
  chipFd_ = -1;
  heldElsewhere_ = true;
  heldFile_ = file;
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
