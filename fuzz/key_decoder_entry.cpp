// The key decoder fuzz entry. What must hold for any bytes and timing: the keys come
// out well formed (0 only as the first of two codes, followed by a PC extended code),
// a printable character typed with nothing held back is that key alone, no byte makes
// more than two key codes, what is held back settles within the Esc timeout, once the
// terminal has been quiet that long nothing is held back any more, and a cursor key
// then decodes as itself whatever came before.
#include "fuzz/key_decoder_entry.h"

#include <algorithm>
#include <array>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t kQuietMarker = 0xFF;

// The second codes of the PC's extended keys that a terminal can send: the cursor,
// editing and function keys, and the Alt keys (letters, digits, and any other).
constexpr std::array<uint8_t, 60> kSecondCodes = {
    0x0F, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x47,
    0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x85, 0x86,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81,
    KeyDecoder::kAltOtherCode,
};

// Takes every key out of the decoder and checks the pairs; count grows by the codes.
std::string DrainKeys(KeyDecoder& decoder, size_t& count) {
  while (decoder.HasKey()) {
    uint8_t code = decoder.TakeKey();
    ++count;
    if (code != 0) continue;
    if (!decoder.HasKey()) return "a 0 without its second code";
    uint8_t second = decoder.TakeKey();
    ++count;
    if (std::find(kSecondCodes.begin(), kSecondCodes.end(), second) == kSecondCodes.end()) {
      return "second code " + std::to_string(second) + " of no PC key";
    }
  }
  return "";
}

std::string CheckSettling(const KeyDecoder& decoder) {
  int left = decoder.MsUntilSettled();
  if (decoder.Pending() ? (left <= 0 || left > KeyDecoder::kEscTimeoutMs) : left != 0) {
    return "MsUntilSettled " + std::to_string(left) + " while " +
           (decoder.Pending() ? "pending" : "settled");
  }
  return "";
}

// Feeds one byte; a printable byte with nothing held back must come out alone.
std::string FeedByte(KeyDecoder& decoder, uint8_t byte) {
  bool plain = !decoder.Pending() && !decoder.HasKey() && byte >= 0x20 && byte < 0x7F;
  decoder.Feed(byte);
  if (!plain) return "";
  if (!decoder.HasKey() || decoder.Pending()) return "printable " + std::to_string(byte) + " held";
  uint8_t code = decoder.TakeKey();
  if (code != byte || decoder.HasKey()) return "printable " + std::to_string(byte) + " changed";
  return "";
}

// After any input and a quiet Esc timeout, a cursor key and a letter decode as such.
std::string CheckRecovers(KeyDecoder& decoder) {
  for (char byte : {'\x1b', '[', 'B', 'a'}) decoder.Feed(static_cast<uint8_t>(byte));
  const uint8_t expected[] = {0, ExtendedKey::Down, 'a'};
  for (uint8_t code : expected) {
    if (!decoder.HasKey() || decoder.TakeKey() != code) return "Down and a not decoded after it";
  }
  return decoder.HasKey() || decoder.Pending() ? "more than Down and a after it" : "";
}

}  // namespace

std::string FuzzKeyDecoder(const uint8_t* data, size_t size) {
  KeyDecoder decoder;
  size_t keys = 0;
  size_t fed = 0;
  for (size_t at = 0; at < size; ++at) {
    std::string broken;
    if (data[at] == kQuietMarker) {
      decoder.Elapsed(at + 1 < size ? data[++at] : KeyDecoder::kEscTimeoutMs);
    } else {
      ++fed;
      broken = FeedByte(decoder, data[at]);
    }
    if (broken.empty()) broken = CheckSettling(decoder);
    if (broken.empty()) broken = DrainKeys(decoder, keys);
    if (!broken.empty()) return broken;
  }
  decoder.Elapsed(decoder.MsUntilSettled());
  std::string broken = DrainKeys(decoder, keys);
  if (!broken.empty()) return broken;
  if (decoder.Pending()) return "still pending after the Esc timeout";
  if (keys > 2 * fed) {
    return std::to_string(keys) + " key codes from " + std::to_string(fed) + " bytes";
  }
  return CheckRecovers(decoder);
}
