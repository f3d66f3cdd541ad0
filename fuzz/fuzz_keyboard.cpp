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
  while (at_ < size_ && data_[at_] == 0 && at_ + 1 < size_ && data_[at_ + 1] >= kTimingCode) {
    uint8_t timing = data_[at_ + 1];
    gapMs_ = timing == kTimingCode ? 0 : gapMs_ + (timing - kTimingCode) * kPauseStepMs;
    at_ += 2;
  }
  if (at_ < size_) {
    code_ = data_[at_++];
    if (code_ == 0) {
      // A lone 0 at the very end stands for the first extended key.
      uint8_t second = at_ < size_ ? data_[at_++] : 0;
      pendingSecond_ = kFuzzExtendedKeys[second % kFuzzExtendedKeys.size()];
    }
  } else if (fallbackKeys_ < kFallbackKeys) {
    code_ = (fallbackKeys_++ % 2 == 0) ? KeyCode::Esc : 'Q';
  } else {
    quit_ = true;
    return;
  }
  dueMs_ = lastReadMs_ + gapMs_;
  gapMs_ = kTypingGapMs;
  ready_ = true;
}

bool FuzzKeyboard::KeyPressed() {
  if (pendingSecond_ >= 0 && !ready_) return true;
  Prepare();
  if (quit_) return true;
  return clock_.NowMs() >= dueMs_;
}

uint8_t FuzzKeyboard::ReadKey() {
  if (onKey_) onKey_();
  // An extended key is always handed over whole, even once the program is to end.
  if (pendingSecond_ >= 0 && !ready_) {
    uint8_t second = static_cast<uint8_t>(pendingSecond_);
    pendingSecond_ = -1;
    return second;
  }
  if (keysRead_ >= kMaxKeys) quit_ = true;
  if (quit_) return KeyCode::Esc;
  ++keysRead_;
  Prepare();
  if (quit_) return KeyCode::Esc;
  if (clock_.NowMs() < dueMs_) clock_.AdvanceUs((dueMs_ - clock_.NowMs()) * 1000);
  ready_ = false;
  lastReadMs_ = clock_.NowMs();
  return code_;
}
