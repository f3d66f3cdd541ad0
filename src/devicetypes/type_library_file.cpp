// TYPEFILE.VLK: reading the type library at start-up (from the file start-up chose) and
// writing it back from the editor, always into the current directory's TYPEFILE.VLK,
// after asking when another program changed that file since. Records move as their 45
// raw bytes; no field is checked or corrected, so a record from a file made elsewhere
// comes back out exactly as it went in.
#include <cstring>

#include "devicetypes/type_library.h"
#include "core/file_exists.h"
#include "screen/screen_primitives.h"
#include "screen/screen_questions.h"

namespace {

// Reads one whole record into type. False at the end of the file, on a trailing
// fragment shorter than a record, or when the read fails; type is then untouched.
bool ReadRecord(InputFile& file, DeviceType& type) {
  uint8_t bytes[kDeviceTypeRecordSize];
  int have = 0;
  while (have < kDeviceTypeRecordSize) {
    int got = file.Read(bytes + have, kDeviceTypeRecordSize - have);
    if (got <= 0) return false;
    have += got;
  }
  std::memcpy(&type, bytes, sizeof type);
  return true;
}

// Writes entries 1..typeCount and makes them the file's contents.
bool WriteLibrary(Context& ctx) {
  std::unique_ptr<OutputFile> file = ctx.files.CreateReplacing(kTypeFileName);
  if (!file) return false;
  const ProgramState& s = ctx.state;
  for (int entry = 1; entry <= s.typeCount && entry <= kMaxDeviceTypes; ++entry) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&s.TypeLibrary[entry]);
    if (!file->Write(bytes, kDeviceTypeRecordSize)) return false;
  }
  return file->Commit();
}

}  // namespace

void LoadTypeLibrary(Context& ctx) {
  ProgramState& s = ctx.state;
  s.typeCount = 0;
  s.TypeLibrary[0] = DeviceType{};
  SetDescription(s.TypeLibrary[0], "No device type selected.");
  s.sizeCode = 0;

  // The file a save replaces is noted, whichever file is read, and before the read: a
  // change made meanwhile is asked about at the next save.
  s.typeFileSeen = ctx.files.Identify(kTypeFileName);
  const std::string name = TypeLibraryFileName(s);
  if (!FileExists(ctx, name)) return;
  std::unique_ptr<InputFile> file = ctx.files.OpenForReading(name);
  if (!file) return;
  while (s.typeCount < kMaxDeviceTypes && ReadRecord(*file, s.TypeLibrary[s.typeCount + 1])) {
    ++s.typeCount;
  }
}

std::string TypeLibraryFileName(const ProgramState& state) {
  return state.typeLibraryFile.empty() ? kTypeFileName : state.typeLibraryFile;
}

// A library file that is no longer what this program read or last saved was changed by
// another program, whose work a save would replace: that is asked first.
bool SaveTypeLibrary(Context& ctx) {
  ProgramState& s = ctx.state;
  if (ctx.files.Identify(kTypeFileName) != s.typeFileSeen &&
      Ask(ctx, Question::OverwriteTypeFile) != Answer::Yes) {
    ShowMessage(ctx, "Type file not saved.");
    return false;
  }
  const bool saved = WriteLibrary(ctx);
  if (saved) s.typeFileSeen = ctx.files.Identify(kTypeFileName);
  ShowMessage(ctx, saved ? "Type File saved OK" : "Error saving Type file");
  return saved;
}
