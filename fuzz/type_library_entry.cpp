// The type library fuzz entry. What must hold for any file: whole records load byte
// for byte (at most 250), slot 0 stays the built-in "no device", a selection gives the
// device's whole range, and a save writes back exactly the records that were loaded.
// The bytes after the last whole record, which the loader must ignore, may ask for
// selections shown on the status panel, which must leave the screen sound. The editor
// on a fuzzed library is a target of its own (type_editor), as its runs cost many
// loads'.
#include "fuzz/type_library_entry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "buffer/crc.h"
#include "screen/status_panel.h"
#include "devicetypes/type_library.h"
#include "fuzz/fuzz_support.h"
#include "testing/test_platform.h"

namespace {

constexpr const char* kTypeFile = "TYPEFILE.VLK";
// The first selections a run may ask to see on the panel, with a checksum.
constexpr int kShownTypes = 3;
// The types selected: the first few and the last. The fuzzer can write any record in
// the first slots, so selecting all 250 would only repeat what these show.
constexpr int kSelectedTypes = 8;
// One block: a selection of any type of 16 KiB or more reaches past the image's end.
constexpr uint8_t kImageLastBlock = 0;

// Only a byte 0xE2, 0xE3, 0xE6 or 0xE7 first after the last whole record asks for the
// first few selections and the last shown on the panel: the costly runs stay a few
// among many.
bool AsksForPanels(const uint8_t* data, size_t size) {
  size_t fragment = size % kDeviceTypeRecordSize;
  return fragment != 0 && (data[size - fragment] & 0xFA) == 0xE2;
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
  static TestPlatform* const t = new TestPlatform(std::make_unique<MemoryFileSystem>());
  auto& files = static_cast<MemoryFileSystem&>(*t->files);
  files = MemoryFileSystem();
  files.SetFile(kTypeFile, MemoryFileSystem::Bytes(data, data + size));
  ResetPlatform(*t, kImageLastBlock);
  LoadTypeLibrary(t->ctx);
  std::string broken = CheckLoaded(t->state, data, size);
  if (broken.empty()) broken = CheckSelections(*t, AsksForPanels(data, size));
  if (broken.empty() && !SaveTypeLibrary(t->ctx)) broken = "the library could not be saved";
  if (broken.empty()) broken = CheckSaved(files, data, t->state.typeCount);
  return broken;
}
