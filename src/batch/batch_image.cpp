// Reading FILE as a bus image, piece by piece, and the chip's part of it both ways.
#include "batch/batch_image.h"

#include <algorithm>
#include <span>
#include <vector>

#include <cstdint>
#include <memory>

#include "batch/batch_file.h"
#include "buffer/data_buffer.h"
#include "core/file_exists.h"
#include "core/hex_string.h"
#include "files/load_messages.h"
#include "files/record_text.h"
#include "files/staged_image.h"
#include "files/text_data_file.h"

namespace {

constexpr int kPiece = 65536;

// The lane's width, 1 without --lane.
int64_t LaneWidth(const BatchOptions& options) {
  return options.lane ? options.lane->width : 1;
}

// The bytes the form check looks at, as many as a record line can take and more.
constexpr size_t kFormCheckBytes = 1024;

// FILE as it comes in, piece by piece: counted and summed whole, its first bytes kept
// for the form check, a raw file's bytes kept as far as the run can use them, a record
// file's records read as they come.
class FileGatherer {
 public:
  FileGatherer(const ProgramState& s, const BatchOptions& options, const FileUse& use,
               BatchImage& image)
      : image_(image),
        raw_(image.form == DataFileFormat::Raw),
        sumAll_(CommandRow(options.command).report != nullptr),
        keep_(use == FileUse::Saved ? INT64_MAX : RangeBytes(PlacementOf(s, options)) *
                                                      LaneWidth(options)) {
    if (raw_) return;
    const auto width = static_cast<uint64_t>(LaneWidth(options));
    staged_ = std::make_unique<StagedImage>(static_cast<uint64_t>(std::max(s.deviceBytes, 1)) *
                                                width,
                                            static_cast<uint64_t>(BufferCapacity(s)) * width);
    reader_ = std::make_unique<RecordTextReader>(image.form, *staged_);
  }

  void Take(std::string_view piece) {
    image_.fileBytes += static_cast<int64_t>(piece.size());
    if (sumAll_) sums_.Add({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
    if (start_.size() < kFormCheckBytes) {
      start_.append(piece.substr(0, kFormCheckBytes - start_.size()));
    }
    if (!raw_) {
      reader_->Feed(piece.data(), piece.size());
      return;
    }
    const auto room = static_cast<size_t>(
        std::max<int64_t>(keep_ - static_cast<int64_t>(image_.content.size()), 0));
    image_.content.append(piece.substr(0, room));
  }

  // Whether the rest of FILE need only be counted.
  bool HasAllItUses() const {
    return raw_ && !sumAll_ && static_cast<int64_t>(image_.content.size()) >= keep_;
  }

  // After the last piece: the form check, then the bus image; false with error.
  bool Finish(const ProgramState& s, const BatchOptions& options, std::string& error) {
    image_.fileSums = sums_.Value();
    if (!ContentAgreesWithForm(start_, FileLabel(options), options, error)) return false;
    if (raw_) {
      image_.bus = {std::vector<uint8_t>(image_.content.begin(), image_.content.end()), {},
                    s.startAddress};
      return true;
    }
    const std::string fault = reader_->Finish();
    if (!fault.empty()) {
      error = FileLabel(options) + ": " + fault;
      return false;
    }
    image_.base = reader_->Base();
    image_.bus = RecordBusImage(*staged_);
    return true;
  }

 private:
  // The records as a bus image with chip address 0 at bus byte 0.
  static BusImage RecordBusImage(const StagedImage& staged) {
    BusImage bus{{}, {0}, 0};
    for (std::optional<uint64_t> at = staged.FirstGivenFrom(0); at;
         at = staged.FirstGivenFrom(*at + 1)) {
      if (*at >= bus.bytes.size()) {
        bus.bytes.resize(*at + 1, 0xFF);
        bus.given.resize(*at + 1, 0);
      }
      bus.bytes[*at] = static_cast<uint8_t>(staged.At(*at));
      bus.given[*at] = 1;
    }
    return bus;
  }

  BatchImage& image_;
  bool raw_;
  bool sumAll_;
  int64_t keep_;
  std::string start_;
  SumsAccumulator sums_;
  std::unique_ptr<StagedImage> staged_;
  std::unique_ptr<RecordTextReader> reader_;
};

// Reads the file through into gatherer, counting what it need not keep (asking the
// size instead where the file system knows it); false with error.
bool ReadThrough(InputFile& file, const std::string& name, FileGatherer& gatherer,
                 BatchImage& image, std::string& error) {
  std::vector<uint8_t> piece(kPiece);
  for (;;) {
    if (gatherer.HasAllItUses()) {
      if (const std::optional<int64_t> size = file.Size()) {
        image.fileBytes = *size;
        return true;
      }
    }
    const int got = file.Read(piece.data(), kPiece);
    if (got < 0) {
      error = name + ": " + kErrorReadingFileMessage;
      return false;
    }
    if (got == 0) return true;
    gatherer.Take({reinterpret_cast<const char*>(piece.data()), static_cast<size_t>(got)});
  }
}

}  // namespace

bool ReadBatchImage(Context& ctx, const BatchOptions& options, const StandardInput& input,
                    BatchImage& image, std::string& error) {
  const std::string& name = *options.file;
  const ProgramState& s = ctx.state;
  image = {};
  image.form = FormOfFile(options);
  FileGatherer gatherer(s, options, CommandRow(options.command).file, image);
  if (IsStandardStream(name)) {
    const std::optional<std::string> content = input ? input() : std::nullopt;
    if (!content) {
      error = FileLabel(options) + ": " + kErrorReadingFileMessage;
      return false;
    }
    gatherer.Take(*content);
    return gatherer.Finish(s, options, error);
  }
  if (!FileExists(ctx, name)) {
    error = name + ": Filename not found.";
    return false;
  }
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(name);
  if (!file) {
    error = name + ": " + kErrorOpeningFileMessage;
    return false;
  }
  return ReadThrough(*file, name, gatherer, image, error) &&
         gatherer.Finish(s, options, error);
}

Placement PlacementOf(const ProgramState& s, const BatchOptions& options) {
  return {s.startAddress, s.endAddress, options.lane.value_or(ByteLane{}), options.repeat};
}

bool RepeatFitsRange(const ProgramState& s, const BatchOptions& options,
                     const BatchImage& image, std::string& error) {
  if (!options.repeat) return true;
  const Placement placement = PlacementOf(s, options);
  // A raw FILE is kept only as far as the range reaches: its size says how far it goes.
  const int64_t width = LaneWidth(options);
  const int64_t copy = image.form == DataFileFormat::Raw
                           ? (image.fileBytes + width - 1) / width
                           : ImageWordsFromStart(image.bus, placement);
  const int64_t range = RangeBytes(placement);
  if (copy > 0 && range % copy == 0) return true;
  error = FileLabel(options) + " gives " + std::to_string(copy) + " bytes of the chip from " +
          HexString(s.startAddress, 6) + "; the range " + HexString(s.startAddress, 6) + "-" +
          HexString(s.endAddress, 6) + " takes " + std::to_string(range) +
          ", not a whole number of copies (--repeat)";
  return false;
}

void LoadChipBytes(Context& ctx, const BatchOptions& options, const BatchImage& image) {
  ProgramState& s = ctx.state;
  const Placement placement = PlacementOf(s, options);
  const std::vector<uint8_t> chip = ChipBytes(image.bus, placement);
  FillBuffer(s);
  const size_t count = std::min(chip.size(), static_cast<size_t>(BufferCapacity(s)));
  for (size_t p = 0; p < count; ++p) (*s.DataBuffer[p / kBlockSize])[p % kBlockSize] = chip[p];
  std::optional<int32_t> outside;
  if (image.form != DataFileFormat::Raw) outside = FirstLaneByteOutside(image.bus, placement);
  s.lastOutcome = OutcomeOf(OutcomeKind::Done, s.lastAddress);
  s.lastOutcome.dataBeyondRange = outside;
  s.lastMessage = image.form == DataFileFormat::Raw ? std::string(kFileLoadedMessage)
                                                    : LoadedMessage(image.base, outside);
}

std::string SavedBytes(const ProgramState& s, const BatchOptions& options, BatchImage& image) {
  const Placement placement = PlacementOf(s, options);
  if (image.content.empty() && image.bus.bytes.empty()) {
    image.form = FormOfFile(options);
    image.bus = {{}, {}, image.form == DataFileFormat::Raw ? s.startAddress : 0};
  }
  const auto count = static_cast<size_t>(
      std::min<int64_t>(RangeBytes(placement), BufferCapacity(s)));
  std::vector<uint8_t> chip(count);
  for (size_t p = 0; p < count; ++p) chip[p] = (*s.DataBuffer[p / kBlockSize])[p % kBlockSize];
  PutChipBytes(image.bus, placement, chip);
  const std::vector<uint8_t>& bytes = image.bus.bytes;
  if (image.form == DataFileFormat::Raw) return std::string(bytes.begin(), bytes.end());
  // A blank range's one record lies at the range's start, inside the range.
  const auto firstWorked = static_cast<size_t>(
      (int64_t{placement.start} - image.bus.firstChipAddress) * placement.lane.width +
      placement.lane.index);
  return RecordsOfImage(bytes, image.form, options.file.value_or(""), firstWorked);
}
