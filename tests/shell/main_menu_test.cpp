// The main menu on the test platform: golden screens in color and monochrome, the keys'
// effects and redraws, and when the screen is shown against the port accesses.
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "buffer/crc.h"
#include "devicetypes/type_library.h"
#include "testing/failing_port.h"
#include "testing/recording_port.h"
#include "testing/test_platform.h"
#include "shell/startup.h"
#include "support/screen_dump.h"

namespace {

// The main menu as the first pass draws it: no device, no file, port 378.
const char* const kMenuCharacters[25] = {
    " Velkor - Version 2.00    EPROM programmer control    (c) the Velkor developers ",
    "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀",
    " ╔═══════╡Options╞═══════╗╔══════════════════════╡Settings╞═══════════════════╗ ",
    " ║  Auto program         ║║  Device Type : No device type selected.           ║ ",
    " ║  Program              ║║  Device Size : 0 Kbits /   0 Kbytes               ║ ",
    " ║  Blank check          ║║  Vcc Voltage : 0V                                 ║ ",
    " ║  Read                 ║║  Pulse Width : 0.1ms                              ║ ",
    " ║  Verify  (6V)         ║║  Pulse Retry : 0 times                            ║ ",
    " ║  Compare (5V)         ║║  Final Pulse : None                               ║ ",
    " ║  Load data            ║║  Algorithm   : Quick Pulse                        ║ ",
    " ║  Save data            ║║  Filename    : No file selected                   ║ ",
    " ║  Edit data            ║║  Free space  : 1000000 bytes                      ║ ",
    " ║  Display data         ║║                                                   ║ ",
    " ║  Filename             ║║  Manufacturer ID : 00     Device ID : 00          ║ ",
    " ║  \\ Directory          ║║  Address Range   : 000000→000000                  ║ ",
    " ║  Type Library         ║║  Current Address : 000000                         ║ ",
    " ║  ID Check :      OFF  ║║  Last    Address : 000000                         ║ ",
    " ║  [] Start/End Address ║║  Start   Address : 000000                         ║ ",
    " ║  Hex Address :   378  ║║  End     Address : 000000                         ║ ",
    " ║  Quit                 ║║  CRC-16 Checksum : 1ef0                           ║ ",
    " ╚═══════════════════════╝╚═══════════════════════════════════════════════════╝ ",
    "    Last Message :                                                              ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
};
// One letter for each cell of the characters above, looked up through Legend. The letters name
// roles and not colors, so a single map serves both the color and the monochrome screen. Blank
// cells are compared as well, so a change to how the menu clears or pads shows up here.
const char* const kMenuAttributes[25] = {
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyc",
    "cyccWgggggggggggcccccccccyyccggggggggggggggWWWWWWWWWWWWWWWWWWWWWWWWcccccccccccyc",
    "cyccWggggggccccccccccccccyyccggggggggggggggWWWWWWWWWWWWWWWWWWWWcccccccccccccccyc",
    "cyccWggggggggggccccccccccyyccggggggggggggggWWWWcccccccccccccccccccccccccccccccyc",
    "cyccWgggcccccccccccccccccyyccggggggggggggggWWWWWccccccccccccccccccccccccccccccyc",
    "cyccWgggggggggggcccccccccyyccggggggggggggggWWWWWWWccccccccccccccccccccccccccccyc",
    "cyccWgggggggggggcccccccccyyccggggggggggggggWWWWcccccccccccccccccccccccccccccccyc",
    "cyccWggggggggccccccccccccyyccggggggggggggggWWWWWWWWWWWccccccccccccccccccccccccyc",
    "cyccWggggggggccccccccccccyyccggggggggggggggWWWWWWWWWWWWWWWWcccccccccccccccccccyc",
    "cyccWggggggggccccccccccccyyccggggggggggggggWWWWWWWWWWWWWccccccccccccccccccccccyc",
    "cyccWgggggggggggcccccccccyycccccccccccccccccccccccccccccccccccccccccccccccccccyc",
    "cyccWgggggggcccccccccccccyyccggggggggggggggggggWWcccccggggggggggggWWccccccccccyc",
    "cyccWggggggggggccccccccccyyccggggggggggggggggggWWWWWWWWWWWWWccccccccccccccccccyc",
    "cyccWgggggggggggcccccccccyyccggggggggggggggggggWWWWWWcccccccccccccccccccccccccyc",
    "cyccWggggggggggcccccnnnccyyccggggggggggggggggggWWWWWWcccccccccccccccccccccccccyc",
    "cyccWWggggggggggggggggggcyyccggggggggggggggggggWWWWWWWWWccccccccccccccccccccccyc",
    "cyccWgggggggggggggccnnnccyyccggggggggggggggggggWWWWWWWWWccccccccccccccccccccccyc",
    "cyccWgggcccccccccccccccccyyccggggggggggggggggggWWWWWWWccccccccccccccccccccccccyc",
    "cyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyc",
    "ccccyyyyyyyyyyyyyyynnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
};

// Attribute legend of the fixture for one color set.
struct Legend {
  // Each value is a whole attribute byte, foreground plus 16 times background: 0x1E is 14 on 1.
  uint8_t title, frame, bright, dim, normal;
  uint8_t Of(char letter) const {
    switch (letter) {
      case 'c': return title;
      case 'y': return frame;
      case 'W': return bright;
      case 'g': return dim;
      // The n cells come here, as does any letter not listed above.
      default: return normal;
    }
  }
};

// Runs the main menu on a fresh start-up state with the given color set and keys.
struct MenuRun {
  // The steps a program run would have taken before the menu. The checksum has to be computed here
  // because MainMenu does not do it on entry: the checksum test below sees a stale value survive a
  // whole run.
  explicit MenuRun(std::array<uint8_t, 6> scheme = kColorSet) {
    t.StartUpState();
    LoadTypeLibrary(t.ctx);
    t.state.ColorScheme = scheme;
    ComputeCrc(t.ctx);
  }
  // All keys are queued before the menu starts, behind any that the test has already pressed.
  // MainMenu returns when told to quit, so the keys must end in q unless a quit was requested.
  void Run(std::string_view keys) {
    t.keyboard.Type(keys);
    MainMenu(t.ctx);
  }
  TestPlatform t;
};

void ExpectScreen(const TestPlatform& t, const Legend& legend) {
  for (int row = 1; row <= 25; ++row) {
    // Characters are compared a row at a time, so a failure prints the whole row, and attributes
    // cell by cell. Screen positions count from 1 and the fixture's from 0.
    EXPECT_EQ(ScreenRowUtf8(t.console, row), kMenuCharacters[row - 1]) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      uint8_t expected = legend.Of(kMenuAttributes[row - 1][column - 1]);
      EXPECT_EQ(t.console.At(column, row).attribute, expected)
          << "column " << column << " row " << row;
    }
  }
}

TEST(MainMenu, FirstScreenInColor) {
  MenuRun run;
  run.Run("q");
  // All five roles share background 1: title 11, frame 14, bright 15, dim 7, and normal 15 like
  // bright.
  ExpectScreen(run.t, Legend{0x1B, 0x1E, 0x1F, 0x17, 0x1F});
  EXPECT_FALSE(run.t.keyboard.Exhausted());
}

TEST(MainMenu, FirstScreenInMonochrome) {
  MenuRun run(kMonochromeSet);
  run.Run("q");
  // Here everything but the bright role is 0x07, so only the option letters and the values stand
  // out, at 0x0F.
  ExpectScreen(run.t, Legend{0x07, 0x07, 0x0F, 0x07, 0x07});
}

TEST(MainMenu, HCyclesThePortBase) {
  struct Case {
    uint16_t before;
    const char* keys;
    uint16_t after;
  };
  // The cycle runs 378, 278, 3BC and back to 378, in either case of the key. A base outside it,
  // such as 1000, goes on to 278 just as 378 does.
  const Case cases[] = {
      {0x378, "hq", 0x278}, {0x378, "HHq", 0x3BC}, {0x378, "hHhq", 0x378}, {1000, "hq", 0x278},
  };
  for (const auto& c : cases) {
    MenuRun run;
    run.t.state.portBase = c.before;
    run.Run(c.keys);
    EXPECT_EQ(run.t.state.portBase, c.after) << c.keys;
  }
}

TEST(MainMenu, PortAndIdCheckShowAtTheNextRedraw) {
  MenuRun run;
  run.t.state.portBase = 0x278;
  // Starting from 278, h gives 3bc and i turns the check on; both must be on the screen by the
  // time q ends the menu.
  run.Run("hiq");
  EXPECT_EQ(run.t.Text(21, 19, 3), "3bc");
  // The blank after ON is part of what is checked: without it the last F of the earlier OFF would
  // remain.
  EXPECT_EQ(run.t.Text(21, 17, 3), "ON ");
  EXPECT_TRUE(run.t.state.idCheck);

  MenuRun twice;
  // Two presses return to the starting state, and the display must follow both changes.
  twice.Run("IIq");
  EXPECT_FALSE(twice.t.state.idCheck);
  EXPECT_EQ(twice.t.Text(21, 17, 3), "OFF");
}

// Notes, each time the menu shows its screen, what the screen says and how many port
// accesses have been made by then.
class ShowingKeyboard : public Keyboard {
 public:
  // Both references must outlive this object. Keys come from the platform's own keyboard; this
  // class adds just the bookkeeping.
  ShowingKeyboard(TestPlatform& t, const RecordingPort& port) : t_(t), port_(port) {}
  bool KeyPressed() override { return t_.keyboard.KeyPressed(); }
  Key ReadKey() override {
    // Sets the base for the next count before the key is handed over, so whatever the key's
    // command does to the port is counted as coming after it.
    accessesAtRead = port_.Events().size();
    return t_.keyboard.ReadKey();
  }
  bool QuitRequested() override { return t_.keyboard.QuitRequested(); }
  void ShowScreen() override {
    // Stores the difference from the last key read. Before the first key the base is 0, so the
    // first entry counts each access since the port was made.
    shown.push_back({t_.Text(21, 17, 3), port_.Events().size() - accessesAtRead});
  }

  struct Shown {
    std::string idCheck;
    size_t accessesSinceKey;
    // Lets the test compare the whole list at once, which checks the number and order of the
    // showings along with their contents.
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  size_t accessesAtRead = 0;

 private:
  TestPlatform& t_;
  const RecordingPort& port_;
};

// The key's effect is shown as soon as the menu has drawn it, before the programmer is
// touched (the read socket configuration waits 200 ms on a selected device).
TEST(MainMenu, ShowsTheScreenBeforeTheIdleLoopTouchesTheProgrammer) {
  auto port = std::make_unique<RecordingPort>();
  // Taken before the port is moved into the platform, which owns it from then on.
  const RecordingPort& recorded = *port;
  TestPlatform t(nullptr, std::move(port));
  t.StartUpState();
  LoadTypeLibrary(t.ctx);
  // Size code 16 makes a 64 KiB type. A type has to be selected, since that is the case in which
  // the idle loop's socket configuration takes its long wait.
  t.state.TypeLibrary[1].sizeCode = 16;
  t.state.typeCount = 1;
  SelectDeviceType(t.ctx, 1);
  ShowingKeyboard keyboard(t, recorded);
  // The platform's own context would read its keyboard directly, so this one is built by hand with
  // the watching keyboard in its place and the platform's parts elsewhere.
  Context ctx{t.state, t.console, keyboard, t.clock, t.clock, t.tone, t.memory, *t.files,
              *t.port, t.signals, t.questions};
  t.keyboard.Type("iq");
  MainMenu(ctx);
  using Shown = ShowingKeyboard::Shown;
  // One showing before i is read and one before q. The zeros mean that nothing reached the port
  // between the key and the showing; configuring the socket before drawing would make them larger.
  EXPECT_EQ(keyboard.shown, (std::vector<Shown>{{"OFF", 0}, {"ON ", 0}}));
  // Guards the zeros above: the port was used during the run, so they prove the order and not
  // merely a port left idle.
  EXPECT_GT(recorded.Events().size(), 0u);
}

TEST(MainMenu, ExtendedAndUnknownKeysOnlyRedraw) {
  MenuRun run;
  // These three keys are queued ahead of the ones given to Run. Had one of them ended the menu,
  // the rest would still be pending and the check after the run would fail.
  run.t.keyboard.PressExtended(ExtendedKey::F7);
  // 'Q' as an extended key's second code must not quit.
  run.t.keyboard.PressExtended('Q');
  run.t.keyboard.PressExtended(ExtendedKey::PgDn);
  // Read before the run so that clears made while setting up do not count.
  const uint64_t clearsBefore = run.t.console.ClearCount();
  run.Run("5\r ~q");
  EXPECT_EQ(run.t.keyboard.Pending(), 0u);
  EXPECT_FALSE(run.t.keyboard.Exhausted());
  EXPECT_EQ(run.t.console.ClearCount(), clearsBefore + 1);  // only the first drawing
  EXPECT_EQ(run.t.state.portBase, 0x378);
  EXPECT_EQ(run.t.tone.beeps, 0);
}

TEST(MainMenu, EditorsNeedADevice) {
  for (const char* keys : {"eq", "Dq"}) {
    MenuRun run;
    // One clear is the menu's own first drawing. A second would mean that an editor had opened its
    // screen in spite of the missing device.
    const uint64_t clearsBefore = run.t.console.ClearCount();
    run.Run(keys);
    EXPECT_EQ(run.t.tone.beeps, 1) << keys;
    EXPECT_EQ(run.t.state.lastMessage, "No device type selected.") << keys;
    EXPECT_EQ(run.t.console.ClearCount(), clearsBefore + 1) << keys;
    // The message must also reach the screen, right behind the "Last Message :" label on row 22.
    EXPECT_EQ(run.t.Text(20, 22, 24), "No device type selected.");
  }
}

TEST(MainMenu, ChecksumFollowsTheCommandsThatMayChangeTheImage) {
  struct Case {
    const char* keys;
    bool recomputed;
  };
  // Recomputing goes by the command and not by whether the image changed: t, l and r give 1ef0,
  // the checksum of the same single 0xFF byte the run began with. The other commands must leave
  // the stale value, e being one of them here because it is refused without a device.
  const Case cases[] = {
      {"t\x1bq", true}, {"lq", true},  {"rnq", true}, {"bq", false}, {"sq", false},
      {"vq", false},    {"cq", false}, {"pnq", false}, {"aq", false}, {"eq", false},
      {"dq", false},    {"iq", false}, {"\\\x1bq", false},
  };
  for (const auto& c : cases) {
    MenuRun run;
    run.t.state.crc16 = 0x1234;  // stale: the image is one 0xFF byte, 1ef0
    run.Run(c.keys);
    // The stale value differs from the true one, so it shows whether ComputeCrc ran at all.
    EXPECT_EQ(run.t.state.crc16, c.recomputed ? 0x1EF0 : 0x1234) << c.keys;
    EXPECT_EQ(run.t.keyboard.Pending(), 0u) << c.keys;
    EXPECT_FALSE(run.t.keyboard.Exhausted()) << c.keys;
  }
}

// A port that fails in the idle loop is reported at once, then left alone: the next
// passes write nothing to it.
TEST(MainMenu, APortThatFailsInTheIdleLoopIsReportedAndLeftAlone) {
  // The 10 is chosen so that the port fails within the menu's idle work, with no device selected.
  auto failingPort = std::make_unique<FailingPort>(std::make_unique<RecordingPort>(), 10);
  const FailingPort& failing = *failingPort;
  TestPlatform t(nullptr, std::move(failingPort));
  t.StartUpState();
  // Each i brings the menu round again after the failure, giving it further chances to use the
  // port before q.
  t.keyboard.Type("iiq");
  MainMenu(t.ctx);
  EXPECT_EQ(t.state.lastMessage, "Port 378 failed: Input/output error.");
  // The failure is kept as an outcome as well as in words, and both must agree.
  EXPECT_EQ(t.state.lastOutcome.what, OutcomeKind::PortFailed);
  EXPECT_EQ(t.Text(20, 22, 36), "Port 378 failed: Input/output error.");
  // One beep over several passes: the failure is announced when it happens and not again at each
  // redraw.
  EXPECT_EQ(t.tone.beeps, 1);
  EXPECT_EQ(failing.Failures(), 1);
  // The count stands still at 10 although the menu went on running, so the later passes made no
  // access.
  EXPECT_EQ(failing.Accesses(), 10);
}

TEST(MainMenu, QuitRequestEndsTheMenu) {
  MenuRun run;
  // The request is made before the menu starts and no key is typed. The menu has to notice it
  // without reading a key, because a read from the empty queue would mark the keyboard exhausted.
  run.t.keyboard.RequestQuit();
  run.Run("");
  EXPECT_FALSE(run.t.keyboard.Exhausted());
}

}  // namespace
