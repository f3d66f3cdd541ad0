// The keyboard on a terminal: bytes from the terminal go through the KeyDecoder into a
// queue of PC key codes, handed out as whole keys. KeyPressed asks the terminal at
// every call (the idle loop makes one call per idle call of the programmer).
// KeyPressedBetweenBytes is cheap enough for every byte of a device operation: it tests
// the queue at every call and asks the terminal at most once a millisecond. ReadKey
// shows the screen before it waits. While the terminal is too small to show the
// screen, keys are read and dropped (a command typed blind could program a device);
// only the operations' stop test still takes Esc. Once the program is asked to end (a
// signal, or the terminal closed) every call answers Esc at once.
//
// As the clock's delay watcher it reads the terminal during the program's millisecond
// waits (the idle call's, a beep's, an operation's settle waits), keeping each byte with
// the time it arrived; the next key test hands them to the decoder with those times, so
// the Esc time runs from the Esc byte's arrival however late it is read. Nothing is
// decided in a wait. While a programming pulse is on (the programming operation says
// when) the wait reads nothing.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal_renderer.h"

// Where key bytes come from.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // Reads what has arrived, without waiting: the number of bytes, 0 for none, or -1
  // when the terminal has closed.
  virtual int ReadAvailable(uint8_t* into, int size) = 0;
  // Waits up to timeoutMs for input; returns early on input or a signal.
  virtual void Wait(int timeoutMs) = 0;
};

class TerminalKeyboard : public Keyboard, public DelayWatcher {
 public:
  // KeyPressedBetweenBytes asks the terminal when this much time has passed since it
  // last did.
  static constexpr uint64_t kPollIntervalMs = 1;
  // ReadKey wakes this often while it waits, to notice a resized terminal.
  static constexpr int kIdleWakeMs = 250;
  // Bytes a wait can keep with their arrival times; later ones wait in the terminal.
  static constexpr int kArrivalCapacity = 512;

  // quitFlag is the flag the signal handlers set (non-zero: end the program).
  TerminalKeyboard(KeyInput& input, TerminalRenderer& renderer, Clock& clock,
                   const volatile std::sig_atomic_t& quitFlag);

  bool KeyPressed() override;
  bool KeyPressedBetweenBytes() override;
  Key ReadKey() override;
  bool QuitRequested() override { return quitFlag_ != 0 || closed_; }
  // True once the terminal has closed (end of input, or EIO).
  bool TerminalClosed() const { return closed_; }
  // While stopFlag is non-zero, every key test first calls onStop, which stops the
  // process when that is allowed.
  void SetStopHandling(const volatile std::sig_atomic_t& stopFlag, std::function<void()> onStop);
  void ShowScreen() override { renderer_.Present(); }
  void ShowScreenIfDue() override { renderer_.PresentIfDue(clock_.NowMs()); }

  // The flag the programming operation holds true while a pulse is on: a wait then
  // reads nothing. Unset, every wait may read.
  void WatchPulse(const bool& pulseOn) { pulseOn_ = &pulseOn; }
  // Reads what the terminal sends until deadlineNs, with each byte's arrival time.
  void WatchUntilNs(uint64_t deadlineNs) override;
  // Bytes read in waits and not yet given to the decoder.
  int ArrivedBytes() const { return arrived_; }

 private:
  // True when a wait must leave the terminal alone: a programming pulse, a quit or a
  // stop to act on, a closed terminal, no room.
  bool WaitReadsNothing() const;
  // Feeds the decoder with what the waits kept and what the terminal has sent since,
  // and the time that passed.
  void Poll(uint64_t nowMs);
  void FeedArrived();
  void Elapse(uint64_t nowMs);
  // Waits, at most the rest of the Esc time, until a held-back lone Esc is decided.
  void DecideEsc();
  // True when the keys decoded may act: the screen can be seen. Otherwise drops them.
  bool KeysMayAct();
  // Takes the next key from the decoder, an extended key with its second code.
  Key TakeKey();

  KeyInput& input_;
  TerminalRenderer& renderer_;
  Clock& clock_;
  const volatile std::sig_atomic_t& quitFlag_;
  KeyDecoder decoder_;
  bool closed_ = false;
  const volatile std::sig_atomic_t* stopFlag_ = nullptr;
  std::function<void()> onStop_;
  // The next key is handed over whatever happens meanwhile: a key-waiting test has
  // reported it.
  bool handOver_ = false;
  uint64_t lastPollMs_ = 0;
  const bool* pulseOn_ = nullptr;
  // What the waits read: the bytes and their arrival times, in order.
  uint8_t arrivedBytes_[kArrivalCapacity] = {};
  uint64_t arrivedMs_[kArrivalCapacity] = {};
  int arrived_ = 0;
};
