// Loading and saving data files. Every end leaves its outcome and lastMessage, and
// where it wants attention, a beep. A failed save leaves the file that was there before
// as it was, and says so when even that could not be done.
#include "files/data_file.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "buffer/data_buffer.h"
#include "files/data_file_format.h"
#include "files/load_messages.h"
#include "core/file_exists.h"
#include "files/text_data_file.h"
#include "screen/screen_primitives.h"
#include "screen/screen_questions.h"

namespace {

constexpr const char* kNoFileOrDevice = "No filename or device selected.";
constexpr const char* kNotEnoughSpace = "Not enough disk space.";

bool Selected(const ProgramState& s) { return !s.dataFileName.empty() && s.deviceIndex != 0; }

// Room for the device's bytes, or the text to be written when that is larger, and 1000
// more on the drive; -1 (unknown) never has room.
bool EnoughSpace(Context& ctx, size_t textBytes = 0) {
  int64_t bytes = std::max<int64_t>(ctx.state.deviceBytes, static_cast<int64_t>(textBytes));
  return bytes + 1000 <= ctx.files.FreeBytes();
}

// Reads records into blocks 0..lastBlock until the file ends; false when a read fails.
bool ReadRecords(Context& ctx, InputFile& file) {
  for (int i = 0; i <= ctx.state.lastBlock; ++i) {
    int got = file.Read(ctx.state.DataBuffer[i]->data(), kBlockSize);
    if (got < 0) return false;
    if (got < kBlockSize) return true;
  }
  return true;
}

// The records a save writes: the device's bytes rounded up to whole blocks, at most
// every block there is.
int RecordsToSave(const ProgramState& s) {
  int64_t records = (static_cast<int64_t>(s.deviceBytes) + kBlockSize - 1) / kBlockSize;
  return static_cast<int>(std::min<int64_t>(records, s.lastBlock + 1));
}

// Writes the records and commits them; false when any write or the commit fails.
bool WriteRecords(Context& ctx, OutputFile& file) {
  for (int i = 0; i < RecordsToSave(ctx.state); ++i) {
    if (!file.Write(ctx.state.DataBuffer[i]->data(), kBlockSize)) return false;
  }
  return file.Commit();
}

// Ends a load or save before it touches a file: its outcome and message.
bool Refuse(Context& ctx, OutcomeKind what, const char* message) {
  ctx.state.lastOutcome = OutcomeOf(what, ctx.state.lastAddress);
  ctx.state.lastMessage = message;
  return false;
}

// Ends a load or save with its outcome and message, the message row cleared, and maybe
// a beep; true when it is Done.
bool Finish(Context& ctx, OutcomeKind what, const char* message, bool beep) {
  ctx.state.lastOutcome = OutcomeOf(what, ctx.state.lastAddress);
  ctx.state.lastMessage = message;
  ShowMessage(ctx, "");
  if (beep) Beep(ctx);
  return what == OutcomeKind::Done;
}

}  // namespace

bool LoadDataFile(Context& ctx, bool ask) {
  return LoadDataFileAs(ctx, FormatOfName(ctx.state.dataFileName), ask);
}

bool LoadDataFileAs(Context& ctx, DataFileFormat format, bool ask) {
  ProgramState& s = ctx.state;
  if (!Selected(s)) return Refuse(ctx, OutcomeKind::NoFileOrDevice, kNoFileOrDevice);
  if (!EnoughSpace(ctx)) return Refuse(ctx, OutcomeKind::NotEnoughSpace, kNotEnoughSpace);
  if (!FileExists(ctx, s.dataFileName)) {
    return Refuse(ctx, OutcomeKind::FileNotFound, "Filename not found.");
  }
  if (ask && Ask(ctx, Question::LoadFile) != Answer::Yes) {
    s.lastOutcome = OutcomeOf(OutcomeKind::Declined, s.lastAddress);
    return false;
  }
  ShowMessage(ctx, "");
  if (format != DataFileFormat::Raw) return LoadTextDataFile(ctx, format, ask);
  FillBuffer(s);
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(s.dataFileName);
  if (!file) {
    Refuse(ctx, OutcomeKind::FileOpenFailed, kErrorOpeningFileMessage);
    Beep(ctx);
    return false;
  }
  ShowMessage(ctx, kLoadingFileMessage);
  ctx.keyboard.ShowScreen();
  bool read = ReadRecords(ctx, *file);
  file.reset();
  if (!read) return Finish(ctx, OutcomeKind::FileReadFailed, kErrorReadingFileMessage, true);
  return Finish(ctx, OutcomeKind::Done, kFileLoadedMessage, ask);
}

bool SaveDataFile(Context& ctx) {
  return SaveDataFileAs(ctx, FormatOfName(ctx.state.dataFileName));
}

namespace {

// The end of every save: room on the drive for textBytes (at least the device's), the
// overwrite question, then write into the new file, committed; the outcomes as the
// save's.
bool WriteDataFile(Context& ctx, size_t textBytes,
                   const std::function<bool(OutputFile&)>& write) {
  ProgramState& s = ctx.state;
  if (!EnoughSpace(ctx, textBytes)) {
    Refuse(ctx, OutcomeKind::NotEnoughSpace, kNotEnoughSpace);
    Beep(ctx);
    return false;
  }
  if (FileExists(ctx, s.dataFileName) && Ask(ctx, Question::OverwriteFile) != Answer::Yes) {
    s.lastOutcome = OutcomeOf(OutcomeKind::Declined, s.lastAddress);
    return false;
  }
  std::unique_ptr<OutputFile> file = ctx.files.CreateReplacing(s.dataFileName);
  if (!file) {
    Refuse(ctx, OutcomeKind::FileOpenFailed, "Error opening filename.");
    Beep(ctx);
    return false;
  }
  ShowMessage(ctx, "Saving file. Please wait...");
  ctx.keyboard.ShowScreen();
  bool written = write(*file);
  bool damaged = !written && file->Damaged();
  file.reset();  // an uncommitted file is discarded here
  if (damaged) {
    return Finish(ctx, OutcomeKind::FileDamaged, "Error writing file. File damaged.", true);
  }
  if (!written) return Finish(ctx, OutcomeKind::FileWriteFailed, "Error writing file.", true);
  return Finish(ctx, OutcomeKind::Done, "File saved OK.", true);
}

}  // namespace

bool SaveDataFileAs(Context& ctx, DataFileFormat format) {
  ProgramState& s = ctx.state;
  if (!Selected(s)) {
    Refuse(ctx, OutcomeKind::NoFileOrDevice, kNoFileOrDevice);
    Beep(ctx);
    return false;
  }
  if (format == DataFileFormat::Raw) {
    return WriteDataFile(ctx, 0, [&ctx](OutputFile& file) { return WriteRecords(ctx, file); });
  }
  const std::string text = TextDataFile(s, format, RecordsToSave(s) * kBlockSize);
  return WriteDataFile(ctx, text.size(),
                       [&text](OutputFile& file) { return WriteTextDataFile(file, text); });
}

bool SaveDataFileBytes(Context& ctx, const std::string& bytes) {
  if (!Selected(ctx.state)) {
    Refuse(ctx, OutcomeKind::NoFileOrDevice, kNoFileOrDevice);
    Beep(ctx);
    return false;
  }
  return WriteDataFile(ctx, bytes.size(),
                       [&bytes](OutputFile& file) { return WriteTextDataFile(file, bytes); });
}
