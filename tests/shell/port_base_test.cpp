// The port base from each way in: the H key (with the machine's own bases), line 1 of
// CONFIG.VLK and velkor-batch's --port, and the panel's text for it afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "core/machine_ports.h"
#include "devicetypes/type_library.h"
#include "screen/status_panel.h"
#include "shell/config_file.h"
#include "shell/main_menu.h"
#include "testing/memory_file_system.h"
#include "testing/test_platform.h"

namespace {

class FixedPorts : public MachinePorts {
 public:
  explicit FixedPorts(std::vector<uint16_t> bases) : bases_(std::move(bases)) {}
  std::vector<uint16_t> PortBases() override { return bases_; }
  bool ReadBackData(uint8_t&) override { return false; }

 private:
  std::vector<uint16_t> bases_;
};

enum class Way { HKey, ConfigLine, PortOption };

struct BaseCase {
  const char* name;
  Way way;
  uint16_t before;                 // H: the base the key is pressed at
  std::vector<uint16_t> machine;   // H: the machine's own bases
  std::string input;               // CONFIG.VLK's line 1, or --port's value
  std::optional<uint16_t> after;   // nothing: the value is refused
  const char* panel;               // columns 20..23 of row 19
};

// CONFIG.VLK holds the base in decimal and --port takes hexadecimal: "56320" and "dc00" both give
// 0xDC00, while "10000" is 65536 and no longer fits 16 bits. The panel pads to three digits and
// right-aligns in four cells, so 1 shows as " 001".
const BaseCase kCases[] = {
    {"H from 378", Way::HKey, 0x378, {}, "", 0x278, " 278"},
    {"H from 3bc, no other port", Way::HKey, 0x3BC, {}, "", 0x378, " 378"},
    {"H from 3bc to the machine's card", Way::HKey, 0x3BC, {0xDC00, 0x378}, "", 0xDC00, "dc00"},
    {"H through the machine's bases ascending", Way::HKey, 0xD010, {0xDC00, 0xD010, 0x3010},
     "", 0xDC00, "dc00"},
    {"H from the last base back to 378", Way::HKey, 0xDC00, {0xDC00, 0xD010}, "", 0x378, " 378"},
    {"H skips a base-0 port", Way::HKey, 0x3BC, {0}, "", 0x378, " 378"},
    {"H from a base no port has", Way::HKey, 1000, {0xDC00}, "", 0x278, " 278"},
    {"H from a base of a port now gone", Way::HKey, 0xDC00, {}, "", 0x278, " 278"},
    {"CONFIG.VLK 888", Way::ConfigLine, 0, {}, "888", 0x378, " 378"},
    {"CONFIG.VLK a card's base", Way::ConfigLine, 0, {}, "56320", 0xDC00, "dc00"},
    {"CONFIG.VLK fff", Way::ConfigLine, 0, {}, "4095", 0xFFF, " fff"},
    {"CONFIG.VLK 1000", Way::ConfigLine, 0, {}, "4096", 0x1000, "1000"},
    {"CONFIG.VLK ffff", Way::ConfigLine, 0, {}, "65535", 0xFFFF, "ffff"},
    {"--port 3BC", Way::PortOption, 0, {}, "3BC", 0x3BC, " 3bc"},
    {"--port dc00", Way::PortOption, 0, {}, "dc00", 0xDC00, "dc00"},
    {"--port D010", Way::PortOption, 0, {}, "D010", 0xD010, "d010"},
    {"--port 1", Way::PortOption, 0, {}, "1", 0x001, " 001"},
    {"--port 0 (a base-0 port is reached by device)", Way::PortOption, 0, {}, "0",
     std::nullopt, ""},
    {"--port 10000", Way::PortOption, 0, {}, "10000", std::nullopt, ""},
};

// The base the way gives, with the panel drawn on t; nothing when it is refused.
std::optional<uint16_t> BaseThrough(const BaseCase& c, TestPlatform& t) {
  t.StartUpState();
  switch (c.way) {
    case Way::HKey: {
      FixedPorts ports(c.machine);
      t.ctx.machinePorts = &ports;
      LoadTypeLibrary(t.ctx);
      t.state.portBase = c.before;
      // Both keys are queued beforehand: h moves the base one step and q makes MainMenu return.
      t.keyboard.Type("hq");
      MainMenu(t.ctx);
      // ports dies with this block while the context lives on, so the pointer must not stay
      // behind.
      t.ctx.machinePorts = nullptr;
      // Returns without the ShowStatusPanel below, so the test reads the panel as the menu itself
      // drew it.
      return t.state.portBase;
    }
    case Way::ConfigLine:
      // The cast holds only because the test builds its platform on a MemoryFileSystem.
      static_cast<MemoryFileSystem&>(*t.files).SetFile(kConfigFileName,
                                                       c.input + "\r\n0\r\n\r\n0\r\n");
      LoadConfig(t.ctx);
      break;
    case Way::PortOption: {
      BatchOptions options;
      std::string error;
      if (!ParseBatchOptions({"--port", c.input, "blank"}, options, error)) return std::nullopt;
      if (!options.port) return std::nullopt;
      // Stored by hand, so this route covers the option parser and the panel, not the batch run
      // itself.
      t.state.portBase = *options.port;
      break;
    }
  }
  ShowStatusPanel(t.ctx);
  return t.state.portBase;
}

TEST(PortBase, EachWayInAndThePanelsText) {
  for (const BaseCase& c : kCases) {
    TestPlatform t(std::make_unique<MemoryFileSystem>());
    const std::optional<uint16_t> base = BaseThrough(c, t);
    EXPECT_EQ(base, c.after) << c.name;
    if (c.after) {
      EXPECT_EQ(t.Text(20, 19, 4), c.panel) << c.name;
    }
  }
}

}  // namespace
