// The terminal keyboard.
#include "platform/terminal_keyboard.h"

#include <algorithm>

TerminalKeyboard::TerminalKeyboard(KeyInput& input, TerminalRenderer& renderer, Clock& clock,
                                   const volatile std::sig_atomic_t& quitFlag)
    : input_(input), renderer_(renderer), clock_(clock), quitFlag_(quitFlag) {
  lastPollMs_ = clock_.NowMs();
}

void TerminalKeyboard::SetStopHandling(const volatile std::sig_atomic_t& stopFlag,
                                       std::function<void()> onStop) {
  stopFlag_ = &stopFlag;
  onStop_ = std::move(onStop);
}

bool TerminalKeyboard::KeyPressed() {
  if (stopFlag_ != nullptr && *stopFlag_ != 0) onStop_();
  if (QuitRequested() || handOver_) return true;
  const uint64_t now = clock_.NowMs();
  Poll(now);
  renderer_.PresentIfDue(now);
  handOver_ = decoder_.HasKey() && KeysMayAct();
  return handOver_ || QuitRequested();
}

// The stop test takes Esc whatever the terminal's size, and any other key it reads is
// ignored, so the size is not asked here.
bool TerminalKeyboard::KeyPressedBetweenBytes() {
  if (stopFlag_ != nullptr && *stopFlag_ != 0) onStop_();
  if (!decoder_.HasKey() && !QuitRequested()) {
    const uint64_t now = clock_.NowMs();
    renderer_.PresentIfDue(now);
    if (now - lastPollMs_ >= kPollIntervalMs || decoder_.EscPending() || arrived_ > 0) {
      Poll(now);
    }
    if (decoder_.EscPending()) DecideEsc();
  }
  handOver_ = decoder_.HasKey();
  return handOver_ || QuitRequested();
}

Key TerminalKeyboard::ReadKey() {
  if (handOver_ && decoder_.HasKey()) return TakeKey();
  for (;;) {
    if (stopFlag_ != nullptr && *stopFlag_ != 0) onStop_();
    if (QuitRequested()) return {KeyCode::Esc};
    if (arrived_ > 0) Poll(clock_.NowMs());
    if (decoder_.HasKey() && KeysMayAct()) return TakeKey();
    renderer_.Present();
    input_.Wait(decoder_.Pending() ? decoder_.MsUntilSettled() : kIdleWakeMs);
    Poll(clock_.NowMs());
  }
}

// The programmer is between bytes here, so waiting the few milliseconds it takes to
// tell Esc from Alt or a sequence holds no pulse.
void TerminalKeyboard::DecideEsc() {
  while (decoder_.EscPending() && !decoder_.HasKey() && !QuitRequested()) {
    input_.Wait(decoder_.MsUntilSettled());
    Poll(clock_.NowMs());
  }
}

bool TerminalKeyboard::KeysMayAct() {
  if (renderer_.ScreenShown()) return true;
  decoder_.DropKeys();
  return false;
}

// The decoder queues an extended key's two codes together, so the second is there.
Key TerminalKeyboard::TakeKey() {
  handOver_ = false;
  const uint8_t code = decoder_.TakeKey();
  if (code != 0) return {code};
  return {decoder_.HasKey() ? decoder_.TakeKey() : uint8_t{0}, true};
}

bool TerminalKeyboard::WaitReadsNothing() const {
  if (pulseOn_ != nullptr && *pulseOn_) return true;
  // The input's wait does not sleep while a quit or a stop is to be acted on.
  if (quitFlag_ != 0 || (stopFlag_ != nullptr && *stopFlag_ != 0)) return true;
  return closed_ || arrived_ == kArrivalCapacity;
}

// Sleeps in the input's wait, waking for each byte; a read that finds nothing before
// the deadline (a signal, a terminal that cannot be read now) ends the watch, so it
// never spins. What is less than a millisecond is left to the clock.
void TerminalKeyboard::WatchUntilNs(uint64_t deadlineNs) {
  while (!WaitReadsNothing()) {
    const uint64_t now = clock_.NowNs();
    if (now >= deadlineNs) return;
    const uint64_t leftMs = (deadlineNs - now) / 1000000;
    if (leftMs == 0) return;
    input_.Wait(static_cast<int>(leftMs));
    const int got = input_.ReadAvailable(arrivedBytes_ + arrived_, kArrivalCapacity - arrived_);
    if (got > 0) {
      const uint64_t at = clock_.NowMs();
      for (int i = arrived_; i < arrived_ + got; ++i) arrivedMs_[i] = at;
      arrived_ += got;
    } else if (got < 0 || clock_.NowNs() + 1000000 <= deadlineNs) {
      return;
    }
  }
}

// Gives the decoder what the waits read, each byte after the time it arrived.
void TerminalKeyboard::FeedArrived() {
  for (int i = 0; i < arrived_; ++i) {
    Elapse(arrivedMs_[i]);
    decoder_.Feed(arrivedBytes_[i]);
  }
  arrived_ = 0;
}

// Tells the decoder how long it has been since the last byte or look, up to nowMs.
void TerminalKeyboard::Elapse(uint64_t nowMs) {
  // A long quiet spell settles anything pending; a second is as good as a day.
  if (nowMs > lastPollMs_) {
    decoder_.Elapsed(static_cast<int>(std::min<uint64_t>(nowMs - lastPollMs_, 1000)));
    lastPollMs_ = nowMs;
  }
}

void TerminalKeyboard::Poll(uint64_t nowMs) {
  FeedArrived();
  Elapse(nowMs);
  uint8_t bytes[256];
  for (;;) {
    const int count = input_.ReadAvailable(bytes, sizeof bytes);
    if (count < 0) closed_ = true;
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) decoder_.Feed(bytes[i]);
    if (count < static_cast<int>(sizeof bytes)) return;
  }
}
