// The type library fuzz entry. What must hold for any file: whole records load byte
// for byte (at most 250), slot 0 stays the built-in "no device", a selection gives the
// device's whole range, and a save writes back exactly the records that were loaded.
// The bytes after the last whole record, which the loader must ignore, may ask for
// more: the editor, with its column separators checked at every key, and selections
// shown on the status panel, which must leave the screen sound.
#include "fuzz/type_library_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "buffer/crc.h"
#include "screen/status_panel.h"
#include "devicetypes/type_library.h"
#include "devicetypes/type_library_editor.h"
#include "fuzz/fuzz_keyboard.h"
#include "fuzz/fuzz_support.h"
#include "testing/test_platform.h"

namespace {

constexpr const char* kTypeFile = "TYPEFILE.VLK";
// Where the editor's rows have their double vertical lines.
constexpr int kSeparatorColumns[] = {1, 39, 44, 50, 54, 60, 66, 70, 75, 80};
constexpr int kFirstEntryLine = 3;
constexpr int kEntryLines = 15;
// The first selections a run may ask to see on the panel, with a checksum.
constexpr int kShownTypes = 3;
// The types selected: the first few and the last. The fuzzer can write any record in
// the first slots, so selecting all 250 would only repeat what these show.
constexpr int kSelectedTypes = 8;
// One block: a selection of any type of 16 KiB or more reaches past the image's end.
constexpr uint8_t kImageLastBlock = 0;

// What the first byte after the last whole record asks for (none without one).
struct Options {
  bool editor = false;      // bit 0: the editor's first page
  bool panels = false;      // bit 1: the first few selections shown and checksummed
  bool everyField = false;  // bit 2: the editor, the fields of its first row in turn
  int fields = 8;           // how many fields: 1 to 8 from the next byte, else all 8
};

// Only a byte 0xE0 to 0xE7 asks for anything: the costly runs stay a few among many.
Options ReadOptions(const uint8_t* data, size_t size) {
  size_t fragment = size % kDeviceTypeRecordSize;
  if (fragment == 0 || (data[size - fragment] & 0xF8) != 0xE0) return {};
  uint8_t bits = data[size - fragment];
  int fields = fragment > 1 ? 1 + (data[size - fragment + 1] & 0x07) : 8;
  return {(bits & 0x05) != 0, (bits & 0x02) != 0, (bits & 0x04) != 0, fields};
}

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

// Selects type n and checks its size and range; shown on the panel and checksummed
// when asked.
std::string CheckSelection(Context& ctx, int16_t n, bool shown, bool checksummed) {
  SelectDeviceType(ctx, n);
  if (shown) ShowStatusPanel(ctx);
  if (checksummed) ComputeCrc(ctx);
  const ProgramState& s = ctx.state;
  int32_t bytes = PowerOfTwo(s.TypeLibrary[n].sizeCode);
  if (s.deviceIndex != n || s.deviceBytes != bytes || s.startAddress != 0 ||
      s.endAddress != bytes - 1) {
    return "selecting type " + std::to_string(n) + " gave a wrong size or range";
  }
  if (s.CurrentDevice.pulseWidth < 0) return "negative pulse width of type " + std::to_string(n);
  return CheckAddressRange(s);
}

// The first few types and the last one selected; when asked, fewer of them and the
// last one shown on the panel as well, and a checksum of the image in the last one's
// range (the image is one block: any range of a block or more sums the same bytes).
std::string CheckSelections(TestPlatform& t, bool panels) {
  int16_t last = t.state.typeCount;
  std::string broken;
  for (int16_t n = 0; broken.empty() && n <= last; ++n) {
    if (n > kSelectedTypes && n < last) n = last;
    bool shown = panels && (n <= kShownTypes || n == last);
    broken = CheckSelection(t.ctx, n, shown, shown && n == last);
  }
  if (broken.empty() && panels) broken = CheckScreen(t.console);
  return broken;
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

// Each key redraws the page: Esc alone, or first Right across the given number of
// fields of the first row. The records on the first page stand for any: the fuzzer
// writes every one.
std::vector<uint8_t> EditorKeys(bool everyField, int fields) {
  std::vector<uint8_t> keys;
  auto right = std::find(kFuzzExtendedKeys.begin(), kFuzzExtendedKeys.end(), ExtendedKey::Right);
  for (int i = 0; everyField && i < fields; ++i) {
    keys.push_back(0);
    keys.push_back(static_cast<uint8_t>(right - kFuzzExtendedKeys.begin()));
  }
  keys.push_back(KeyCode::Esc);
  return keys;
}

std::string RunEditor(TestPlatform& t, const Options& options) {
  std::vector<uint8_t> keys = EditorKeys(options.everyField, options.fields);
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
  Options options = ReadOptions(data, size);
  static TestPlatform* const t = new TestPlatform(std::make_unique<MemoryFileSystem>());
  auto& files = static_cast<MemoryFileSystem&>(*t->files);
  files = MemoryFileSystem();
  files.SetFile(kTypeFile, MemoryFileSystem::Bytes(data, data + size));
  ResetPlatform(*t, kImageLastBlock);
  LoadTypeLibrary(t->ctx);
  std::string broken = CheckLoaded(t->state, data, size);
  if (broken.empty()) broken = CheckSelections(*t, options.panels);
  if (broken.empty() && options.editor) broken = RunEditor(*t, options);
  if (broken.empty() && !SaveTypeLibrary(t->ctx)) broken = "the library could not be saved";
  if (broken.empty()) broken = CheckSaved(files, data, t->state.typeCount);
  return broken;
}
