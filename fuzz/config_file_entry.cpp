// The configuration fuzz entry. What must hold for any file: the device index within
// the library and its type's whole range selected, the data file loaded exactly when a
// device and an existing file are named (the image blank otherwise), the name within
// 255 characters, and settings that come back unchanged after a save and a new load.
// The image is two blocks: the seed data file fills one and the other must stay blank.
#include "fuzz/config_file_entry.h"

#include <algorithm>
#include <memory>

#include "devicetypes/type_library.h"
#include "fuzz/fuzz_support.h"
#include "testing/test_platform.h"
#include "shell/config_file.h"

namespace {

constexpr uint8_t kImageLastBlock = 1;
constexpr uint16_t kStartUpPortBase = 0x378;

struct Settings {
  uint16_t portBase;
  int16_t deviceIndex;
  std::string dataFileName;
  bool idCheck;
  bool operator==(const Settings&) const = default;
};

// A platform in the start-up state with the seed files and this CONFIG.VLK, loaded.
struct ConfigRun {
  // The platform is made once per process and reset for each run.
  explicit ConfigRun(const MemoryFileSystem::Bytes& config) {
    static TestPlatform* const platform = new TestPlatform(std::make_unique<MemoryFileSystem>());
    t = platform;
    files = static_cast<MemoryFileSystem*>(t->files.get());
    *files = MemoryFileSystem();
    AddSeedFiles(*files);
    files->SetFile(kConfigFileName, config);
    ResetPlatform(*t, kImageLastBlock);
    LoadTypeLibrary(t->ctx);
    LoadConfig(t->ctx);
  }
  Settings Current() const {
    const ProgramState& s = t->state;
    return {s.portBase, s.deviceIndex, s.dataFileName, s.idCheck};
  }
  // Loads CONFIG.VLK once more, from the settings as start-up has them: everything
  // else the load reads (the library, the files, the image's size) is as it was.
  void LoadAgain() {
    ProgramState& s = t->state;
    s.portBase = kStartUpPortBase;
    s.deviceIndex = 0;
    s.dataFileName.clear();
    s.idCheck = false;
    LoadConfig(t->ctx);
  }

  MemoryFileSystem* files = nullptr;
  TestPlatform* t = nullptr;
};

// The image after the load: the named file's bytes with a device selected, else blank.
std::string CheckImage(const ConfigRun& run) {
  const ProgramState& s = run.t->state;
  const MemoryFileSystem::Bytes* file = nullptr;
  if (s.deviceIndex != 0 && run.files->Kind(s.dataFileName) == EntryKind::File) {
    file = run.files->File(s.dataFileName);
  }
  if (file && s.lastMessage != "File loaded OK.") return "the named data file did not load";
  return file ? CheckImageHolds(s, file->data(), file->size()) : CheckImageHolds(s, nullptr, 0);
}

std::string CheckSelected(const ProgramState& s) {
  int32_t bytes = PowerOfTwo(s.TypeLibrary[s.deviceIndex].sizeCode);
  if (s.deviceBytes != bytes || s.startAddress != 0 || s.endAddress != bytes - 1) {
    return "device " + std::to_string(s.deviceIndex) + " is not selected whole";
  }
  if (s.dataFileName.find('\n') != std::string::npos) return "a line end in the file name";
  return "";
}

}  // namespace

std::string FuzzConfigFile(const uint8_t* data, size_t size) {
  ConfigRun run(MemoryFileSystem::Bytes(data, data + size));
  const ProgramState& s = run.t->state;
  std::string broken = FirstBroken({CheckStateBounds(s), CheckAddressRange(s)});
  if (broken.empty()) broken = CheckSelected(s);
  if (broken.empty()) broken = CheckImage(run);
  if (!broken.empty()) return broken;

  Settings loaded = run.Current();
  if (!SaveConfig(run.t->ctx) || run.files->File(kConfigFileName) == nullptr) {
    return "CONFIG.VLK was not saved";
  }
  run.LoadAgain();
  if (!(run.Current() == loaded)) return "the settings changed on their way back";
  return FirstBroken({CheckStateBounds(s), CheckAddressRange(s)});
}
