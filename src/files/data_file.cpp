// Loading and saving data files. Every outcome ends as lastMessage, and where it wants
// attention, a beep. A failed save leaves the file that was there before as it was,
// and says so when even that could not be done.
#include "files/data_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "buffer/data_buffer.h"
#include "screen/answer_key.h"
#include "screen/status_panel.h"
#include "files/data_file_format.h"
#include "core/file_exists.h"
#include "files/text_data_file.h"
#include "screen/screen_primitives.h"

namespace {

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

// Ends a load or save with its message, the message row cleared, and maybe a beep.
bool Finish(Context& ctx, const char* message, bool beep, bool result) {
  ctx.state.lastMessage = message;
  ShowMessage(ctx, "");
  if (beep) Beep(ctx);
  return result;
}

}  // namespace

bool LoadDataFile(Context& ctx, bool ask) {
  ProgramState& s = ctx.state;
  if (!Selected(s)) {
    s.lastMessage = "No filename or device selected.";
    return false;
  }
  if (!EnoughSpace(ctx)) {
    s.lastMessage = "Not enough disk space.";
    return false;
  }
  if (!FileExists(ctx, s.dataFileName)) {
    s.lastMessage = "Filename not found.";
    return false;
  }
  if (ask) {
    s.lastMessage = "Load the file using current options, (Y/N) ?";
    ShowStatusPanel(ctx);
    if (ReadAnswerKey(ctx) != 'Y') {
      s.lastMessage.clear();
      return false;
    }
  }
  ShowMessage(ctx, "");
  DataFileFormat format = FormatOfName(s.dataFileName);
  if (format != DataFileFormat::Raw) {
    std::optional<bool> loaded = LoadTextDataFile(ctx, format, ask);
    if (loaded) return *loaded;
  }
  FillBuffer(s);
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(s.dataFileName);
  if (!file) {
    s.lastMessage = "Error opening file";
    Beep(ctx);
    return false;
  }
  ShowMessage(ctx, "Loading file. Please wait...");
  ctx.keyboard.ShowScreen();
  bool read = ReadRecords(ctx, *file);
  file.reset();
  if (!read) return Finish(ctx, "Error reading file.", true, false);
  return Finish(ctx, "File loaded OK.", ask, true);
}

bool SaveDataFile(Context& ctx) {
  ProgramState& s = ctx.state;
  if (!Selected(s)) {
    s.lastMessage = "No filename or device selected.";
    Beep(ctx);
    return false;
  }
  DataFileFormat format = FormatOfName(s.dataFileName);
  std::string text;
  if (format != DataFileFormat::Raw) {
    text = TextDataFile(s, format, RecordsToSave(s) * kBlockSize);
  }
  if (!EnoughSpace(ctx, text.size())) {
    s.lastMessage = "Not enough disk space.";
    Beep(ctx);
    return false;
  }
  if (FileExists(ctx, s.dataFileName)) {
    Beep(ctx);
    ShowMessage(ctx, "File already exists, Overwrite (Y/N) ?");
    if (ReadAnswerKey(ctx) != 'Y') {
      ShowMessage(ctx, "");
      return false;
    }
  }
  std::unique_ptr<OutputFile> file = ctx.files.CreateReplacing(s.dataFileName);
  if (!file) {
    s.lastMessage = "Error opening filename.";
    Beep(ctx);
    return false;
  }
  ShowMessage(ctx, "Saving file. Please wait...");
  ctx.keyboard.ShowScreen();
  bool written = format == DataFileFormat::Raw ? WriteRecords(ctx, *file)
                                               : WriteTextDataFile(*file, text);
  bool damaged = !written && file->Damaged();
  file.reset();  // an uncommitted file is discarded here
  if (damaged) return Finish(ctx, "Error writing file. File damaged.", true, false);
  if (!written) return Finish(ctx, "Error writing file.", true, false);
  return Finish(ctx, "File saved OK.", true, true);
}
