// The keyboard nobody types on: a quit signal reported as a waiting Esc, and the poll
// at every key-waiting test.
#include "batch/headless_keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessKeyboard, ReportsAQuitAsAWaitingEsc) {
  volatile std::sig_atomic_t quit = 0;
  int polls = 0;
  HeadlessKeyboard keyboard(quit, [&] { ++polls; });
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_FALSE(keyboard.QuitRequested());
  quit = SIGTERM;
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.QuitRequested());
  EXPECT_EQ(keyboard.ReadKey(), Key{27});
  EXPECT_EQ(polls, 2);
}

}  // namespace
