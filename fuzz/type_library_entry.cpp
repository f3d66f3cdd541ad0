// The type library fuzz entry. What must hold for any file: whole records load byte
// for byte (at most 250), slot 0 stays the built-in "no device", a selection gives the
// device's whole range, every editor row keeps its column separators in place, and a
// save writes back exactly the records that were loaded.
#include "fuzz/type_library_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "buffer/crc.h"
#include "devicetypes/status_panel.h"
#include "devicetypes/type_library.h"
#include "devicetypes/type_library_editor.h"
#include "fuzz/fuzz_keyboard.h"
#include "fuzz/fuzz_support.h"
#include "platform/test_platform.h"

namespace {

constexpr const char* kTypeFile = "TYPEFILE.VLK";
// Where the editor's rows have their double vertical lines.
constexpr int kSeparatorColumns[] = {1, 39, 44, 50, 54, 60, 66, 70, 75, 80};
constexpr int kFirstEntryLine = 3;
constexpr int kEntryLines = 15;
// Checksums only for the first few selections: each may cover the whole image.
constexpr int kChecksummedTypes = 3;

std::string CheckLoaded(const ProgramState& s, const uint8_t* data, size_t size) {
  size_t expected = std::min<size_t>(size / kDeviceTypeRecordSize, kMaxDeviceTypes);
  if (s.typeCount != static_cast<int>(expected)) {
    return "typeCount " + std::to_string(s.typeCount) + " from " + std::to_string(size) +
           " bytes";
  }
  if (Description(s.TypeLibrary[0]) != "No device type selected.") return "slot 0 changed";
  for (int k = 1; k <= s.typeCount; ++k) {
    const uint8_t* record = data + (k - 1) * kDeviceTypeRecordSize;
    if (std::memcmp(&s.TypeLibrary[k], record, kDeviceTypeRecordSize) != 0) {
      return "record " + std::to_string(k) + " differs from the file";
    }
  }
  return "";
}

std::string CheckSelection(Context& ctx, int16_t n) {
  SelectDeviceType(ctx, n);
  ShowStatusPanel(ctx);
  if (n <= kChecksummedTypes) ComputeCrc(ctx);
  const ProgramState& s = ctx.state;
  int32_t bytes = PowerOfTwo(s.TypeLibrary[n].sizeCode);
  if (s.deviceIndex != n || s.deviceBytes != bytes || s.startAddress != 0 ||
      s.endAddress != bytes - 1) {
    return "selecting type " + std::to_string(n) + " gave a wrong size or range";
  }
  if (s.CurrentDevice.pulseWidth < 0) return "negative pulse width of type " + std::to_string(n);
  return CheckAddressRange(s);
}

// The editor's entry rows, as they stand at a key read.
std::string CheckEditorRows(const Console& console) {
  for (int line = kFirstEntryLine; line < kFirstEntryLine + kEntryLines; ++line) {
    for (int column : kSeparatorColumns) {
      if (console.At(column, line).character != 0xBA) {
        return "editor line " + std::to_string(line) + " has no separator at column " +
               std::to_string(column);
      }
    }
  }
  int column = console.CursorColumn();
  int row = console.CursorRow();
  if (column < 1 || column > Console::kColumns || row < 1 || row > Console::kRows) {
    return "cursor off the screen in the editor";
  }
  return "";
}

// Right and Down across the first page, PgDn through every other page, then Esc.
std::vector<uint8_t> EditorKeys(int typeCount) {
  std::vector<uint8_t> keys;
  auto extended = [&keys](uint8_t code) {
    auto it = std::find(kFuzzExtendedKeys.begin(), kFuzzExtendedKeys.end(), code);
    keys.push_back(0);
    keys.push_back(static_cast<uint8_t>(it - kFuzzExtendedKeys.begin()));
  };
  for (int i = 0; i < 8; ++i) extended(ExtendedKey::Right);
  for (int i = 1; i < std::min(typeCount, kEntryLines); ++i) extended(ExtendedKey::Down);
  for (int page = kEntryLines; page < typeCount; page += kEntryLines) {
    extended(ExtendedKey::PgDn);
  }
  keys.push_back(KeyCode::Esc);
  return keys;
}

std::string RunEditor(TestPlatform& t) {
  std::vector<uint8_t> keys = EditorKeys(t.state.typeCount);
  std::string broken;
  FuzzKeyboard keyboard(t.clock, keys.data(), keys.size(), [&] {
    if (broken.empty()) broken = CheckEditorRows(t.console);
  });
  Context ctx{t.state, t.console, keyboard, t.clock, t.clock, t.tone, t.memory, *t.files,
              *t.port};
  TypeLibraryEditor(ctx);
  return broken.empty() ? CheckScreen(t.console) : broken;
}

std::string CheckSaved(const MemoryFileSystem& files, const uint8_t* data, int typeCount) {
  const MemoryFileSystem::Bytes* saved = files.File(kTypeFile);
  size_t length = static_cast<size_t>(typeCount) * kDeviceTypeRecordSize;
  if (saved == nullptr || saved->size() != length ||
      (length > 0 && std::memcmp(saved->data(), data, length) != 0)) {
    return "the saved library is not the records that were loaded";
  }
  return "";
}

}  // namespace

std::string FuzzTypeLibrary(const uint8_t* data, size_t size) {
  auto owned = std::make_unique<MemoryFileSystem>();
  MemoryFileSystem& files = *owned;
  files.SetFile(kTypeFile, MemoryFileSystem::Bytes(data, data + size));
  auto t = std::make_unique<TestPlatform>(std::move(owned));
  t->StartUpState();
  LoadTypeLibrary(t->ctx);
  std::string broken = CheckLoaded(t->state, data, size);
  for (int16_t n = 0; broken.empty() && n <= t->state.typeCount; ++n) {
    broken = CheckSelection(t->ctx, n);
  }
  if (broken.empty()) broken = CheckScreen(t->console);
  if (broken.empty()) broken = RunEditor(*t);
  if (broken.empty() && !SaveTypeLibrary(t->ctx)) broken = "the library could not be saved";
  if (broken.empty()) broken = CheckSaved(files, data, t->state.typeCount);
  return broken;
}
