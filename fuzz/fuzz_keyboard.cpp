// The fuzzer's keyboard: decoding the bytes into keys and typing them on virtual time.
#include "fuzz/fuzz_keyboard.h"

namespace {

constexpr uint8_t kTimingCode = 0xF0;
constexpr uint64_t kPauseStepMs = 2000;

}  // namespace

FuzzKeyboard::FuzzKeyboard(VirtualClock& clock, const uint8_t* data, size_t size,
                           std::function<void()> onKey)
    : clock_(clock), data_(data), size_(size), onKey_(std::move(onKey)) {}

void FuzzKeyboard::Prepare() {
  if (ready_ || quit_) return;
  // Timing pairs are used up in a row, so they add to each other: 0 F2 0 F1 on top of the 1000 ms
  // gap gives 1000 + 4000 + 2000 = 7000 ms. 0xF0 sets the gap to 0, and pairs after it count from
  // there.
  while (at_ < size_ && data_[at_] == 0 && at_ + 1 < size_ && data_[at_ + 1] >= kTimingCode) {
    uint8_t timing = data_[at_ + 1];
    gapMs_ = timing == kTimingCode ? 0 : gapMs_ + (timing - kTimingCode) * kPauseStepMs;
    at_ += 2;
  }
  if (at_ < size_) {
    key_ = {data_[at_++]};
    if (key_.code == 0) {
      // A lone 0 at the very end stands for the first extended key.
      uint8_t second = at_ < size_ ? data_[at_++] : 0;
      key_ = {kFuzzExtendedKeys[second % kFuzzExtendedKeys.size()], true};
    }
  } else if (fallbackKeys_ < kFallbackKeys) {
    key_ = {(fallbackKeys_++ % 2 == 0) ? KeyCode::Esc : uint8_t{'Q'}};
  } else {
    quit_ = true;
    return;
  }
  dueMs_ = lastReadMs_ + gapMs_;
  gapMs_ = kTypingGapMs;
  ready_ = true;
}

bool FuzzKeyboard::KeyPressed() {
  Prepare();
  if (quit_) return true;
  return clock_.NowMs() >= dueMs_;
}

Key FuzzKeyboard::ReadKey() {
  // The callback goes first because it may call RequestQuit; the test of quit_ below then answers
  // Esc in this same read.
  if (onKey_) onKey_();
  if (keysRead_ >= kMaxKeys) quit_ = true;
  if (quit_) return {KeyCode::Esc};
  ++keysRead_;
  Prepare();
  if (quit_) return {KeyCode::Esc};
  // A key polled until due needs no jump, as the clock is already there; otherwise the clock moves
  // by just the time left.
  if (clock_.NowMs() < dueMs_) clock_.AdvanceUs((dueMs_ - clock_.NowMs()) * 1000);
  ready_ = false;
  lastReadMs_ = clock_.NowMs();
  return key_;
}
