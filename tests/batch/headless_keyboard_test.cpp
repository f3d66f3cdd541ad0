// The keyboard nobody types on: a quit signal reported as a waiting Esc, and the poll
// at every key-waiting test.
#include "batch/headless_keyboard.h"

#include <gtest/gtest.h>

#include <csignal>

#include "testing/test_platform.h"

namespace {

TEST(HeadlessKeyboard, ReportsAQuitAsAWaitingEsc) {
  TestSignals signals;
  int polls = 0;
  HeadlessKeyboard keyboard(signals, [&] { ++polls; });
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_FALSE(keyboard.QuitRequested());
  signals.quitSignal = SIGTERM;
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.QuitRequested());
  EXPECT_EQ(keyboard.ReadKey(), Key{27});
  EXPECT_EQ(polls, 2);
}

}  // namespace
