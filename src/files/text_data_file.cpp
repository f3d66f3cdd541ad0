// Loading and saving the text forms of data files through the file system.
#include "files/text_data_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "buffer/data_buffer.h"
#include "files/intel_hex.h"
#include "files/load_messages.h"
#include "files/record_text.h"
#include "files/s_records.h"
#include "screen/screen_primitives.h"

namespace {

// Sizes both the reads of a load and the writes of a save. Chunks are cut without regard to line
// ends, so one record may arrive in two pieces.
constexpr int kChunk = 8192;

// Ends the load with its outcome and message, the message row cleared, and maybe a
// beep; true when it is Done.
bool Finish(Context& ctx, OutcomeKind what, const std::string& message, bool beep) {
  ctx.state.lastOutcome = OutcomeOf(what, ctx.state.lastAddress);
  ctx.state.lastMessage = message;
  ShowMessage(ctx, "");
  if (beep) Beep(ctx);
  return what == OutcomeKind::Done;
}

// The part of a name after its last directory separator.
std::string LastComponent(const std::string& name) {
  // Either separator counts, so a/b\c.s19 gives c.s19; a name that ends in a separator gives an
  // empty string.
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string LoadedMessage(uint64_t base, std::optional<int32_t> beyondRange) {
  auto baseDigits = static_cast<unsigned long long>(base);
  auto beyondDigits = static_cast<unsigned long long>(beyondRange.value_or(0));
  char note[64] = "";
  // A window's base is at least the device's size, so a base of 0 can only mean that the addresses
  // stand. With both notes the wording is shortened to fit the message line. A base of 0x8000
  // alone gives " Base 008000 taken off."
  if (base != 0 && beyondRange) {
    std::snprintf(note, sizeof note, " Base %06llx off. Beyond range at %06llx.", baseDigits,
                  beyondDigits);
  } else if (beyondRange) {
    std::snprintf(note, sizeof note, " Data beyond range at %06llx.", beyondDigits);
  } else if (base != 0) {
    std::snprintf(note, sizeof note, " Base %06llx taken off.", baseDigits);
  }
  return std::string(kFileLoadedMessage) + note;
}

namespace {

// The first buffer index past endAddress - startAddress that the file gives a byte.
std::optional<int32_t> FirstBeyondRange(const ProgramState& s, const StagedImage& image) {
  // Buffer index 0 stands for startAddress here: a range of 0x100 to 0x1FF holds 0x100 bytes, so
  // the search begins at index 0x100. The subtraction is made in 64 bits so that it cannot
  // overflow, and an end below the start makes the range empty.
  int64_t firstBeyond = std::max<int64_t>(int64_t{s.endAddress} - s.startAddress + 1, 0);
  std::optional<uint64_t> given = image.FirstGivenFrom(static_cast<uint64_t>(firstBeyond));
  if (!given) return std::nullopt;
  return static_cast<int32_t>(*given);
}

}  // namespace

bool LoadTextDataFile(Context& ctx, DataFileFormat format, bool ask) {
  ProgramState& s = ctx.state;
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(s.dataFileName);
  if (!file) {
    s.lastOutcome = OutcomeOf(OutcomeKind::FileOpenFailed, s.lastAddress);
    s.lastMessage = kErrorOpeningFileMessage;
    Beep(ctx);
    return false;
  }
  // The size is raised to 1 before the cast, since a negative one would turn into a huge unsigned
  // window.
  StagedImage image(static_cast<uint64_t>(std::max(s.deviceBytes, 1)),
                    static_cast<uint64_t>(BufferCapacity(s)));
  RecordTextReader reader(format, image);
  std::vector<char> chunk(kChunk);
  ShowMessage(ctx, kLoadingFileMessage);
  ctx.keyboard.ShowScreen();
  for (;;) {
    int got = file->Read(reinterpret_cast<uint8_t*>(chunk.data()), kChunk);
    // The records read so far are only staged, so a failed read leaves the buffer as it was.
    if (got < 0) return Finish(ctx, OutcomeKind::FileReadFailed, kErrorReadingFileMessage, true);
    if (got == 0) break;
    reader.Feed(chunk.data(), static_cast<size_t>(got));
  }
  file.reset();
  std::string fault = reader.Finish();
  if (!fault.empty()) return Finish(ctx, OutcomeKind::FileBadRecords, fault, true);
  // Every return for a failure lies above this line, because CopyInto blanks the buffer before it
  // writes the staged bytes.
  image.CopyInto(s);
  std::optional<int32_t> beyondRange = FirstBeyondRange(s, image);
  Finish(ctx, OutcomeKind::Done, LoadedMessage(reader.Base(), beyondRange), ask);
  // Set after Finish, which replaces the whole lastOutcome and would wipe it out.
  s.lastOutcome.dataBeyondRange = beyondRange;
  return true;
}

// A negative length gives an empty image. The caller keeps length within the buffer, as block
// indexes are not checked here; the last block is copied only as far as length reaches.
std::string TextDataFile(const ProgramState& state, DataFileFormat format, int32_t length) {
  std::vector<uint8_t> image(static_cast<size_t>(std::max(length, 0)));
  for (size_t start = 0; start < image.size(); start += kBlockSize) {
    size_t count = std::min<size_t>(kBlockSize, image.size() - start);
    const BufferBlock& block = *state.DataBuffer[start / kBlockSize];
    std::copy(block.begin(), block.begin() + count, image.begin() + start);
  }
  return RecordsOfImage(image, format, state.dataFileName);
}

std::string RecordsOfImage(std::span<const uint8_t> image, DataFileFormat format,
                           const std::string& fileName, size_t blankRecordAt) {
  if (format == DataFileFormat::SRecord) {
    return WriteSRecords(image, LastComponent(fileName), blankRecordAt);
  }
  return WriteIntelHex(image, blankRecordAt);
}

bool WriteTextDataFile(OutputFile& file, const std::string& text) {
  for (size_t start = 0; start < text.size(); start += kChunk) {
    int count = static_cast<int>(std::min<size_t>(kChunk, text.size() - start));
    // A failed write returns before Commit, so a partly written file is not committed.
    if (!file.Write(reinterpret_cast<const uint8_t*>(text.data() + start), count)) return false;
  }
  return file.Commit();
}
