// TYPEFILE.VLK: reading the type library at start-up (from the file start-up chose) and
// writing it back from the editor, always into the current directory's TYPEFILE.VLK.
// Records move as their 45 raw bytes; no field is checked or corrected, so a record
// from a file made elsewhere comes back out exactly as it went in.
#include <cstring>

#include "devicetypes/type_library.h"
#include "core/file_exists.h"
#include "screen/screen_primitives.h"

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

bool SaveTypeLibrary(Context& ctx) {
  bool saved = WriteLibrary(ctx);
  ShowMessage(ctx, saved ? "Type File saved OK" : "Error saving Type file");
  return saved;
}
