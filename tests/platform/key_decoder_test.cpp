// The key decoder fed bytes and quiet spells: escape sequences, plain and Alt keys, Esc
// decided by time, unknown sequences dropped; tables of byte steps.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

// Bytes that arrive together, then a quiet spell of ms milliseconds.
struct Step {
  // May be empty, which lets a case add quiet time in pieces.
  std::string bytes;
  int ms = 0;
};

// Keys are taken only after the last step, so the result is the whole sequence in order. Whatever
// the decoder still holds undecided at the end is not in it: an Esc followed by 49 ms yields an
// empty list.
std::vector<int> Decode(const std::vector<Step>& steps) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (const auto& step : steps) {
    for (char c : step.bytes) decoder.Feed(static_cast<uint8_t>(c));
    decoder.Elapsed(step.ms);
  }
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

using K = std::vector<int>;
// An extended key comes out as two values, a 0 and then its code, so it takes two calls of
// TakeKey.
K Ext(uint8_t code) { return {0, code}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
  K keys;
};

TEST(KeyDecoder, Sequences) {
  namespace E = ExtendedKey;
  // Terminals spell the same key differently, and each spelling must give the same code. A
  // modifier is ignored: 1;5A is still Up and 18;5~ is still F7. In the Linux console's form the
  // second bracket is part of the sequence, not its end.
  const Case cases[] = {
      {"up CSI", {{"\x1b[A"}}, Ext(E::Up)},
      {"down CSI", {{"\x1b[B"}}, Ext(E::Down)},
      {"right CSI", {{"\x1b[C"}}, Ext(E::Right)},
      {"left CSI", {{"\x1b[D"}}, Ext(E::Left)},
      {"up SS3", {{"\x1bOA"}}, Ext(E::Up)},
      {"left SS3", {{"\x1bOD"}}, Ext(E::Left)},
      {"home xterm", {{"\x1b[H"}}, Ext(E::Home)},
      {"home SS3", {{"\x1bOH"}}, Ext(E::Home)},
      {"home vt220", {{"\x1b[1~"}}, Ext(E::Home)},
      {"home rxvt", {{"\x1b[7~"}}, Ext(E::Home)},
      {"end xterm", {{"\x1b[F"}}, Ext(E::End)},
      {"end SS3", {{"\x1bOF"}}, Ext(E::End)},
      {"end vt220", {{"\x1b[4~"}}, Ext(E::End)},
      {"end rxvt", {{"\x1b[8~"}}, Ext(E::End)},
      {"pgup", {{"\x1b[5~"}}, Ext(E::PgUp)},
      {"pgdn", {{"\x1b[6~"}}, Ext(E::PgDn)},
      {"f7", {{"\x1b[18~"}}, Ext(E::F7)},
      {"f8", {{"\x1b[19~"}}, Ext(E::F8)},
      {"f9", {{"\x1b[20~"}}, Ext(E::F9)},
      {"f10", {{"\x1b[21~"}}, Ext(E::F10)},
      {"f1 SS3", {{"\x1bOP"}}, Ext(0x3B)},
      {"f1 linux console", {{"\x1b[[A"}}, Ext(0x3B)},
      {"ctrl-up", {{"\x1b[1;5A"}}, Ext(E::Up)},
      {"shift-pgup", {{"\x1b[5;2~"}}, Ext(E::PgUp)},
      {"shift-home rxvt", {{"\x1b[7$"}}, Ext(E::Home)},
      {"ctrl-f7", {{"\x1b[18;5~"}}, Ext(E::F7)},
      {"two keys at once", {{"\x1b[A\x1b[B"}}, {0, E::Up, 0, E::Down}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.steps), c.keys) << c.name;
}

TEST(KeyDecoder, PlainKeys) {
  // Some literals are split because a hex escape swallows following hex digits: "\xc3a" would be
  // one escape. The NUL needs a sized string, as a plain literal would end there. It must yield no
  // key, since 0 introduces an extended key. A broken UTF-8 lead byte is lost, but the letter
  // after it still counts.
  const Case cases[] = {
      {"letter", {{"q"}}, {'q'}},
      {"enter", {{"\r"}}, {13}},
      {"enter as LF", {{"\n"}}, {13}},
      {"tab", {{"\t"}}, {9}},
      {"backspace DEL", {{"\x7f"}}, {8}},
      {"backspace BS", {{"\x08"}}, {8}},
      {"ctrl-c is a key", {{"\x03"}}, {3}},
      {"NUL is dropped", {{std::string(1, '\0') + "a"}}, {'a'}},
      {"e acute", {{"\xc3\xa9"}}, {0x82}},
      {"pound", {{"\xc2\xa3"}}, {0x9C}},
      {"box corner typed", {{"\xe2\x95\x94"}}, {0xC9}},
      {"euro has no code", {{"\xe2\x82\xac" "x"}}, {'x'}},
      {"broken UTF-8", {{"\xc3" "a"}}, {'a'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.steps), c.keys) << c.name;
}

TEST(KeyDecoder, EscAndTime) {
  // The limit is 50 ms of quiet, and spells add up: 20 + 20 + 10 settles the Esc, 49 does not. A
  // second Esc settles the first at once and is then itself held. After the limit a bracket is an
  // ordinary key, while a sequence already begun is dropped and only its late bytes become keys.
  const Case cases[] = {
      {"lone esc after 50 ms", {{"\x1b", 50}}, {27}},
      {"lone esc not yet at 49 ms", {{"\x1b", 49}}, {}},
      {"esc in small steps", {{"\x1b", 20}, {"", 20}, {"", 10}}, {27}},
      {"esc then letter is alt", {{"\x1bq"}}, Ext(0x10)},
      {"esc then letter a little later", {{"\x1b", 49}, {"q"}}, Ext(0x10)},
      {"esc then letter too late", {{"\x1b", 50}, {"q"}}, {27, 'q'}},
      {"esc esc", {{"\x1b\x1b", 50}}, {27, 27}},
      {"esc esc, second not yet settled", {{"\x1b\x1b", 49}}, {27}},
      {"esc esc then letter", {{"\x1b\x1bq"}}, {27, 0, 0x10}},
      {"esc then late bracket", {{"\x1b", 60}, {"[A"}}, {27, '[', 'A'}},
      {"split CSI", {{"\x1b", 10}, {"[", 10}, {"A"}}, Ext(ExtendedKey::Up)},
      {"split number", {{"\x1b[1", 20}, {"8~"}}, Ext(ExtendedKey::F7)},
      {"split UTF-8", {{"\xc3", 5}, {"\xa9"}}, {0x82}},
      {"stalled sequence dropped", {{"\x1b[", 50}, {"A"}}, {'A'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.steps), c.keys) << c.name;
}

// Alt with a key is one extended key: a letter its PC scan code by keyboard row, a
// digit 0x78..0x81, anything else a code no screen acts on; none of its bytes is a key.
TEST(KeyDecoder, AltKeys) {
  const uint8_t other = KeyDecoder::kAltOtherCode;
  // Letters count along their row from 0x10, 0x1E or 0x2C: p is tenth in its row, so 0x10 + 9 =
  // 0x19, and h is sixth, so 0x1E + 5 = 0x23. The digit 0 comes after 9. Alt-Shift-O looks like
  // the start of an SS3 sequence, so it is dropped when nothing follows in time.
  const Case cases[] = {
      {"alt q", {{"\x1bq"}}, Ext(0x10)},
      {"alt p", {{"\x1bp"}}, Ext(0x19)},
      {"alt a", {{"\x1b" "a"}}, Ext(0x1E)},
      {"alt l", {{"\x1bl"}}, Ext(0x26)},
      {"alt z", {{"\x1bz"}}, Ext(0x2C)},
      {"alt m", {{"\x1bm"}}, Ext(0x32)},
      {"alt h", {{"\x1bh"}}, Ext(0x23)},
      {"alt shift h", {{"\x1bH"}}, Ext(0x23)},
      {"alt 1", {{"\x1b" "1"}}, Ext(0x78)},
      {"alt 9", {{"\x1b" "9"}}, Ext(0x80)},
      {"alt 0", {{"\x1b" "0"}}, Ext(0x81)},
      {"alt minus", {{"\x1b-"}}, Ext(other)},
      {"alt enter", {{"\x1b\r"}}, Ext(other)},
      {"alt backspace", {{"\x1b\x7f"}}, Ext(other)},
      {"ctrl alt c", {{"\x1b\x03"}}, Ext(other)},
      {"alt e acute, no byte left over", {{"\x1b\xc3\xa9" "x"}}, {0, other, 'x'}},
      {"alt shift o stalled", {{"\x1bO", 50}, {"x"}}, {'x'}},
      {"alt q then letter", {{"\x1bqq"}}, {0, 0x10, 'q'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.steps), c.keys) << c.name;
}

// No byte of an unknown sequence may act as a key.
TEST(KeyDecoder, UnknownSequencesDroppedWhole) {
  // The letter behind a sequence shows where the decoder stopped discarding; even a hundred digits
  // must not spill over as keys. Enter inside a sequence abandons it and still counts as Enter, so
  // the A after it is a plain letter.
  const Case cases[] = {
      {"bracketed paste start", {{"\x1b[200~x"}}, {'x'}},
      {"sgr mouse report", {{"\x1b[<0;10;5M"}}, {}},
      {"focus in", {{"\x1b[I" "y"}}, {'y'}},
      {"SS3 keypad", {{"\x1bOj"}}, {}},
      {"very long", {{"\x1b[" + std::string(100, '1') + "~z"}}, {'z'}},
      {"cut short by Enter", {{"\x1b[1\rA"}}, {13, 'A'}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.steps), c.keys) << c.name;
}

TEST(KeyDecoder, TellsHowLongUntilSettled) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.MsUntilSettled(), 0);
  decoder.Feed(0x1B);
  EXPECT_TRUE(decoder.Pending());
  // The figure is the quiet time still needed, so a caller can wait just that long before asking
  // again.
  EXPECT_EQ(decoder.MsUntilSettled(), KeyDecoder::kEscTimeoutMs);
  decoder.Elapsed(20);
  EXPECT_EQ(decoder.MsUntilSettled(), KeyDecoder::kEscTimeoutMs - 20);
  // A new byte restarts the full time: 50 ms remain here, not the 30 left after the 20 ms spell.
  decoder.Feed('[');
  EXPECT_EQ(decoder.MsUntilSettled(), KeyDecoder::kEscTimeoutMs);
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, TellsWhenALoneEscIsHeldBack) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.EscPending());
  decoder.Feed(0x1B);
  EXPECT_TRUE(decoder.EscPending());
  decoder.Feed(0x1B);  // the first is the Esc key, the second may still start something
  EXPECT_TRUE(decoder.HasKey());
  EXPECT_TRUE(decoder.EscPending());
  // The bracket turns the held Esc into the start of a sequence, so it is no longer a lone Esc
  // although the decoder still waits for more.
  decoder.Feed('[');
  EXPECT_FALSE(decoder.EscPending());
  EXPECT_TRUE(decoder.Pending());
  // Discards only finished keys, here the first Esc. The half-read sequence survives, so the A
  // below completes Up instead of arriving as a letter.
  decoder.DropKeys();
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('A');
  EXPECT_EQ(decoder.TakeKey(), 0);
  EXPECT_EQ(decoder.TakeKey(), ExtendedKey::Up);
}

}  // namespace
