// The type library editor fuzz entry. What must hold for any library: the editor's
// first page keeps its column separators at every key, whatever the records hold, the
// cursor stays on the screen, the screen is sound after it, and moving across the
// fields changes no record.
#include "fuzz/type_editor_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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
// The fields of a row the cursor may be moved across.
constexpr int kFields = 8;

// The fields to move across: the first byte after the last whole record, 0 to 8;
// none without one.
int FieldsAsked(const uint8_t* data, size_t size) {
  size_t fragment = size % kDeviceTypeRecordSize;
  return fragment == 0 ? 0 : data[size - fragment] % (kFields + 1);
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

// Each key redraws the page: Right across the given number of fields of the first
// row, then Esc. The records on the first page stand for any: the fuzzer writes every
// one.
std::vector<uint8_t> EditorKeys(int fields) {
  std::vector<uint8_t> keys;
  auto right = std::find(kFuzzExtendedKeys.begin(), kFuzzExtendedKeys.end(), ExtendedKey::Right);
  for (int i = 0; i < fields; ++i) {
    keys.push_back(0);
    keys.push_back(static_cast<uint8_t>(right - kFuzzExtendedKeys.begin()));
  }
  keys.push_back(KeyCode::Esc);
  return keys;
}

std::string RunEditor(TestPlatform& t, int fields) {
  std::vector<uint8_t> keys = EditorKeys(fields);
  std::string broken;
  FuzzKeyboard keyboard(t.clock, keys.data(), keys.size(), [&] {
    if (broken.empty()) broken = CheckEditorRows(t.console);
  });
  Context ctx{t.state, t.console, keyboard, t.clock, t.clock, t.tone, t.memory, *t.files,
              *t.port, t.signals, t.questions};
  TypeLibraryEditor(ctx);
  return broken.empty() ? CheckScreen(t.console) : broken;
}

std::string CheckRecordsKept(const ProgramState& s, const uint8_t* data) {
  for (int k = 1; k <= s.typeCount; ++k) {
    const uint8_t* record = data + (k - 1) * kDeviceTypeRecordSize;
    if (std::memcmp(&s.TypeLibrary[k], record, kDeviceTypeRecordSize) != 0) {
      return "the editor changed record " + std::to_string(k);
    }
  }
  return "";
}

}  // namespace

std::string FuzzTypeEditor(const uint8_t* data, size_t size) {
  // The platform is made once per process and reset for each run.
  static TestPlatform* const t = new TestPlatform(std::make_unique<MemoryFileSystem>());
  auto& files = static_cast<MemoryFileSystem&>(*t->files);
  files = MemoryFileSystem();
  files.SetFile(kTypeFile, MemoryFileSystem::Bytes(data, data + size));
  ResetPlatform(*t, 0);
  LoadTypeLibrary(t->ctx);
  std::string broken = RunEditor(*t, FieldsAsked(data, size));
  return broken.empty() ? CheckRecordsKept(t->state, data) : broken;
}
