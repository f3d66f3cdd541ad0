// Terminal bytes that arrive at given moments of a virtual clock, for the terminal
// keyboard. Waiting moves the clock on to the next arrival or to the end of the wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/terminal_keyboard.h"
#include "testing/test_platform.h"

class TimedInput : public KeyInput {
 public:
  explicit TimedInput(VirtualClock& clock) : clock_(clock) {}
  void Arrive(uint64_t atMs, std::string bytes) { arrivals_.push_back({atMs, std::move(bytes)}); }
  void CloseAt(uint64_t atMs) { closeAtMs_ = atMs; }

  int ReadAvailable(uint8_t* into, int size) override {
    ++reads;
    if (clock_.NowMs() >= closeAtMs_) return -1;
    int count = 0;
    while (!arrivals_.empty() && arrivals_.front().atMs <= clock_.NowMs() && count < size) {
      std::string& bytes = arrivals_.front().bytes;
      into[count++] = static_cast<uint8_t>(bytes.front());
      bytes.erase(0, 1);
      if (bytes.empty()) arrivals_.pop_front();
    }
    return count;
  }
  void Wait(int timeoutMs) override {
    ++waits;
    uint64_t until = clock_.NowMs() + static_cast<uint64_t>(timeoutMs);
    if (!arrivals_.empty() && arrivals_.front().atMs < until) until = arrivals_.front().atMs;
    if (until > clock_.NowMs()) clock_.AdvanceUs((until - clock_.NowMs()) * 1000);
    if (afterWait) afterWait();
  }

  // Runs after every wait: what else happens meanwhile (a resized terminal).
  std::function<void()> afterWait;

  int reads = 0;
  int waits = 0;

 private:
  struct Arrival {
    uint64_t atMs;
    std::string bytes;
  };
  VirtualClock& clock_;
  std::deque<Arrival> arrivals_;
  uint64_t closeAtMs_ = UINT64_MAX;
};
