// The start and end address entry: typed keys against the addresses, the checksum, the
// field, the message row and the beeps they leave.
#include "buffer/address_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "screen/screen_primitives.h"
#include "testing/test_platform.h"

namespace {

// Drives the start and end address entry with scripted keys and checks the addresses, checksum,
// screen cells, messages and beeps that result. Each table case gets a fresh platform, queues its
// keys before the call, and runs the entry with a context whose keyboard is wrapped by a probe.
// The probe copies the field and the message row while a key is being read, because the message is
// already gone when the entry returns. A separate test covers a range larger than the allocated
// buffer.
enum class Field { Start, End };

// A key to queue on the scripted keyboard.
struct TypedKey {
  bool extended;
  uint8_t code;
};

constexpr TypedKey kEnter{false, KeyCode::Enter}, kEsc{false, KeyCode::Esc};
constexpr TypedKey kBackspace{false, KeyCode::Backspace}, kTab{false, KeyCode::Tab};
constexpr TypedKey kF7{true, ExtendedKey::F7}, kF8{true, ExtendedKey::F8};
constexpr TypedKey kF9{true, ExtendedKey::F9}, kF10{true, ExtendedKey::F10};
constexpr TypedKey kUp{true, ExtendedKey::Up}, kLeft{true, ExtendedKey::Left};
constexpr TypedKey kHome{true, ExtendedKey::Home}, kPgDn{true, ExtendedKey::PgDn};

// Typed text, one plain key per character.
std::vector<TypedKey> Typed(std::string_view text) {
  std::vector<TypedKey> keys;
  for (char c : text) keys.push_back({false, static_cast<uint8_t>(c)});
  return keys;
}

// Takes the left side by value, so a chain of + keeps appending to one sequence and the keys stay
// in reading order.
std::vector<TypedKey> operator+(std::vector<TypedKey> keys, const std::vector<TypedKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A keyboard that shows every key it hands out to a probe, with the screen as the
// routine left it while waiting for that key.
class ProbingKeyboard : public Keyboard {
 public:
  ProbingKeyboard(Keyboard& keys, std::function<void(Key)> probe)
      : keys_(keys), probe_(std::move(probe)) {}
  bool KeyPressed() override { return keys_.KeyPressed(); }
  // The wrapped read comes first because the probe needs the key. The caller has not received it
  // yet, so the screen still shows nothing of its effect.
  Key ReadKey() override {
    const Key key = keys_.ReadKey();
    probe_(key);
    return key;
  }
  bool QuitRequested() override { return keys_.QuitRequested(); }

 private:
  // Not owned: the wrapped keyboard must outlive this object.
  Keyboard& keys_;
  std::function<void(Key)> probe_;
};

// Preset before each case; finding it again afterwards shows that the checksum was not recomputed.
constexpr uint16_t kOldCrc = 0xBEEF;
constexpr char kRefused[] = "Out of range. Press any key.";

struct EntryCase {
  const char* name;
  Field field;
  int32_t deviceBytes;
  int32_t startAddress;
  int32_t endAddress;
  std::vector<TypedKey> keys;  // the text, Enter or ESC, and after a refusal the key that clears
  // For a refusal or ESC, both expected addresses equal the ones the case began with.
  int32_t wantStart;
  int32_t wantEnd;
  bool crcRecomputed;
  const char* fieldAtEnd;    // the 8 field cells when Enter or ESC was read
  const char* messageShown;  // row 24 (trimmed) when the last key was read
  int beeps;
};

// Row 24 without the blanks around the message.
std::string Trimmed(std::string text) {
  // On an all-blank row the search returns npos and the erase empties the text. The next search
  // then returns npos too, and npos + 1 wraps to 0, a valid position in an empty string.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(AddressEntry, Outcomes) {
  // 65536 is 0x10000, so FFFF is the last address of this device and a typed 10000 is the first
  // one refused.
  const int32_t k64 = 65536;
  // A refused case queues one key more than an accepted one, to clear the message. In the seventh
  // digit case 1a2b3c4 stays at 1A2B3C, which is above FFFF and so is refused as well. Enter on an
  // empty text counts as 0, so it is accepted for a start address but refused for an end address.
  const EntryCase cases[] = {
      {"start 100 accepted", Field::Start, k64, 0, 0xFFFF, Typed("100") + std::vector{kEnter},
       0x100, 0xFFFF, true, "100\xDB    ", "", 0},
      {"start FFFF is not below the end", Field::Start, k64, 0, 0xFFFF,
       Typed("FFFF") + std::vector{kEnter} + Typed("x"), 0, 0xFFFF, false, "FFFF\xDB   ",
       kRefused, 1},
      {"end ffff accepted", Field::End, k64, 0, 0xFFFF, Typed("ffff") + std::vector{kEnter},
       0, 0xFFFF, true, "FFFF\xDB   ", "", 0},
      {"end 10000 is not below the device size", Field::End, k64, 0, 0xFFFF,
       Typed("10000") + std::vector{kEnter, kEsc}, 0, 0xFFFF, false, "10000\xDB  ", kRefused, 1},
      {"end 0 is not above the start", Field::End, k64, 0, 0x1000,
       Typed("0") + std::vector{kEnter} + Typed("q"), 0, 0x1000, false, "0\xDB      ", kRefused,
       1},
      {"start 1000 is not below the end", Field::Start, k64, 0, 0x1000,
       Typed("1000") + std::vector{kEnter, kF10}, 0, 0x1000, false, "1000\xDB   ", kRefused, 1},
      {"start FFF accepted", Field::Start, k64, 0, 0x1000, Typed("FFF") + std::vector{kEnter},
       0xFFF, 0x1000, true, "FFF\xDB    ", "", 0},
      {"empty start is 0", Field::Start, k64, 5, 0x1000, {kEnter}, 0, 0x1000, true,
       "\xDB       ", "", 0},
      {"empty end is 0, refused", Field::End, k64, 0, 0x1000, {kEnter, kEnter}, 0, 0x1000, false,
       "\xDB       ", kRefused, 1},
      {"a seventh digit is ignored", Field::Start, k64, 0, 0xFFFF,
       Typed("1a2b3c4") + std::vector{kEnter, kPgDn}, 0, 0xFFFF, false, "1A2B3C\xDB ", kRefused,
       1},
      {"Backspace takes off the last digit", Field::Start, k64, 0, 0xFFFF,
       Typed("1a2b3c4") + std::vector{kBackspace, kEnter} + Typed(" "), 0, 0xFFFF, false,
       "1A2B3\xDB  ", kRefused, 1},
      {"Backspace on an empty text", Field::Start, k64, 0, 0xFFFF,
       std::vector{kBackspace, kBackspace} + Typed("5") + std::vector{kEnter}, 5, 0xFFFF, true,
       "5\xDB      ", "", 0},
      {"ESC after digits changes nothing", Field::Start, k64, 0, 0xFFFF,
       Typed("100") + std::vector{kEsc}, 0, 0xFFFF, false, "100\xDB    ", "", 0},
      {"ESC on the end field", Field::End, k64, 0, 0xFFFF, Typed("FF") + std::vector{kEsc}, 0,
       0xFFFF, false, "FF\xDB     ", "", 0},
      // The second codes of F7..F10 and Home are A, B, C, D and G.
      {"extended keys add nothing", Field::Start, k64, 0, 0xFFFF,
       std::vector{kF7, kF8, kF9, kUp, kLeft} + Typed("1") + std::vector{kHome, kF10} +
           Typed("0") + std::vector{kEnter},
       0x10, 0xFFFF, true, "10\xDB     ", "", 0},
      {"other keys add nothing", Field::End, k64, 0, 0xFFFF,
       Typed("gZ -") + std::vector{kTab} + Typed("2") + std::vector{kEnter}, 0, 2, true,
       "2\xDB      ", "", 0},
      {"no device: start 0 refused", Field::Start, 1, 0, 0, Typed("0") + std::vector{kEnter} +
       Typed("a"), 0, 0, false, "0\xDB      ", kRefused, 1},
      {"no device: end 0 refused", Field::End, 1, 0, 0, Typed("0") + std::vector{kEnter, kEnter},
       0, 0, false, "0\xDB      ", kRefused, 1},
  };
  for (const EntryCase& c : cases) {
    TestPlatform t;
    t.StartUpState();
    t.state.deviceBytes = c.deviceBytes;
    t.state.startAddress = c.startAddress;
    t.state.endAddress = c.endAddress;
    t.state.crc16 = kOldCrc;
    t.state.lastMessage = "kept";
    std::string fieldAtEnd, messageShown;
    ProbingKeyboard keyboard(t.keyboard, [&](Key key) {
      // Only the first Enter or ESC is captured. Some refused cases clear the message with a
      // second one, which must not replace the field text.
      if (fieldAtEnd.empty() && (key.Is(KeyCode::Enter) || key.Is(KeyCode::Esc))) {
        fieldAtEnd = t.Text(48, c.field == Field::Start ? 18 : 19, 8);
      }
      // Overwritten on each key, so the row seen at the last read remains; after a refusal that is
      // the key that clears the message.
      messageShown = Trimmed(t.Row(kMessageRow));
    });
    // Uses the parts of t except for the keyboard, so reads pass through the probe while results
    // still arrive in t.state and t.tone.
    Context ctx{t.state, t.console, keyboard, t.clock, t.clock,
                t.tone, t.memory, *t.files, *t.port, t.signals, t.questions};
    for (const TypedKey& key : c.keys) {
      if (key.extended) {
        t.keyboard.PressExtended(key.code);
      } else {
        t.keyboard.Press(key.code);
      }
    }
    if (c.field == Field::Start) {
      EditStartAddress(ctx);
    } else {
      EditEndAddress(ctx);
    }
    // Together with the next check this proves that the entry read exactly the queued keys,
    // including the one that clears a refusal.
    EXPECT_EQ(t.keyboard.Pending(), 0u) << c.name << ": keys left over";
    EXPECT_FALSE(t.keyboard.Exhausted()) << c.name << ": read past the last key";
    EXPECT_EQ(t.state.startAddress, c.wantStart) << c.name;
    EXPECT_EQ(t.state.endAddress, c.wantEnd) << c.name;
    // Saved before ComputeCrc overwrites the field; the recomputed sum covers the addresses the
    // entry left behind.
    uint16_t crcAfter = t.state.crc16;
    ComputeCrc(t.ctx);
    EXPECT_EQ(crcAfter, c.crcRecomputed ? t.state.crc16 : kOldCrc) << c.name;
    EXPECT_EQ(fieldAtEnd, c.fieldAtEnd) << c.name;
    EXPECT_EQ(messageShown, c.messageShown) << c.name;
    EXPECT_EQ(t.Row(kMessageRow), std::string(80, ' ')) << c.name << ": message left behind";
    EXPECT_EQ(t.tone.beeps, c.beeps) << c.name;
    EXPECT_EQ(t.state.lastMessage, "kept") << c.name;
    // The same eight cells the probe reads, 48 to 55, must keep the field color after the entry
    // ends, used or not.
    for (int column = 48; column <= 55; ++column) {
      EXPECT_EQ(t.console.At(column, c.field == Field::Start ? 18 : 19).attribute, 0x7F)
          << c.name << ": column " << column;
    }
  }
}

TEST(AddressEntry, ChecksumOfARangeBeyondTheBufferCoversTheBuffer) {
  TestPlatform t;
  t.StartUpState();
  // Blocks 0 to 31 of 8 KiB make 256 KiB. The last block has to be set before the allocation, and
  // the fill needs the new blocks.
  t.state.lastBlock = 31;
  AllocateBuffer(t.state);
  FillBuffer(t.state);
  // 524288 is 0x80000, so the typed 7FFFF is the highest address the device accepts.
  t.state.deviceBytes = 524288;
  t.state.endAddress = 0x3FFFF;
  t.keyboard.Type("7FFFF\r");
  EditEndAddress(t.ctx);
  EXPECT_EQ(t.state.endAddress, 0x7FFFF);
  EXPECT_EQ(t.state.crc16, 0xA6E1);  // the 256 KiB the buffer holds
}

}  // namespace
