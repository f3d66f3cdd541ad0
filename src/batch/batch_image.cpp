// Reading FILE whole, taking it as a bus image, and the chip's part of it both ways.
#include "batch/batch_image.h"

#include <algorithm>
#include <span>
#include <vector>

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

// Reads a file to its end; false when a read fails.
bool ReadToEnd(InputFile& file, std::string& content) {
  std::vector<uint8_t> piece(kPiece);
  for (;;) {
    const int got = file.Read(piece.data(), kPiece);
    if (got < 0) return false;
    if (got == 0) return true;
    content.append(reinterpret_cast<const char*>(piece.data()), static_cast<size_t>(got));
  }
}

// The records as a bus image with chip address 0 at bus byte 0; false with the fault.
bool RecordBusImage(const ProgramState& s, int64_t width, BatchImage& image,
                    std::string& error) {
  const auto busBytes = static_cast<uint64_t>(std::max(s.deviceBytes, 1)) * width;
  const auto capacity = static_cast<uint64_t>(BufferCapacity(s)) * width;
  StagedImage staged(busBytes, capacity);
  error = ReadRecordText(image.form, image.content, staged, &image.base);
  if (!error.empty()) return false;
  BusImage& bus = image.bus;
  bus = {{}, {}, 0};
  for (std::optional<uint64_t> at = staged.FirstGivenFrom(0); at;
       at = staged.FirstGivenFrom(*at + 1)) {
    if (*at >= bus.bytes.size()) {
      bus.bytes.resize(*at + 1, 0xFF);
      bus.given.resize(*at + 1, 0);
    }
    bus.bytes[*at] = static_cast<uint8_t>(staged.At(*at));
    bus.given[*at] = 1;
  }
  if (bus.given.empty()) bus.given.push_back(0);  // a record image even when it is empty
  return true;
}

}  // namespace

bool ReadBatchFile(Context& ctx, const BatchOptions& options, const StandardInput& input,
                   BatchImage& image, std::string& error) {
  const std::string& name = *options.file;
  image.content.clear();
  if (IsStandardStream(name)) {
    std::optional<std::string> content = input ? input() : std::nullopt;
    if (!content) error = FileLabel(options) + ": " + kErrorReadingFileMessage;
    if (content) image.content = std::move(*content);
    return content.has_value();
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
  if (!ReadToEnd(*file, image.content)) {
    error = name + ": " + kErrorReadingFileMessage;
    return false;
  }
  return true;
}

bool TakeBatchImage(const ProgramState& s, const BatchOptions& options, BatchImage& image,
                    std::string& error) {
  if (!ContentAgreesWithForm(image.content, FileLabel(options), options, error)) return false;
  image.form = FormOfFile(options);
  if (image.form == DataFileFormat::Raw) {
    image.base = 0;
    image.bus = {std::vector<uint8_t>(image.content.begin(), image.content.end()), {},
                 s.startAddress};
    return true;
  }
  if (RecordBusImage(s, LaneWidth(options), image, error)) return true;
  error = FileLabel(options) + ": " + error;
  return false;
}

Placement PlacementOf(const ProgramState& s, const BatchOptions& options) {
  return {s.startAddress, s.endAddress, options.lane.value_or(ByteLane{}), options.repeat};
}

bool RepeatFitsRange(const ProgramState& s, const BatchOptions& options,
                     const BatchImage& image, std::string& error) {
  if (!options.repeat) return true;
  const Placement placement = PlacementOf(s, options);
  const int64_t copy = ImageWordsFromStart(image.bus, placement);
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
  return RecordsOfImage(bytes, image.form, options.file.value_or(""));
}
