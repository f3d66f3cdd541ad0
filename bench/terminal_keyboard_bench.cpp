// The key-waiting tests with the real clock and a real (empty) input descriptor: the
// one a device operation makes once a byte must stay well under 100 ns a call; the
// idle loop's, which asks the terminal every time, is made once per idle call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "null_output.h"
#include "linux/fd_key_input.h"
#include "linux/linux_clock.h"
#include "platform/terminal_keyboard.h"

namespace {

template <bool kBetweenBytes>
void KeyTestWithNothingTyped(benchmark::State& state) {
  Console console;
  NullOutput output;
  TerminalRenderer renderer(console, output);
  volatile std::sig_atomic_t quitFlag = 0;
  LinuxClock clock;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  FdKeyInput input(pipeEnds[0], quitFlag);
  TerminalKeyboard keyboard(input, renderer, clock, quitFlag);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kBetweenBytes ? keyboard.KeyPressedBetweenBytes()
                                           : keyboard.KeyPressed());
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

void BM_KeyPressedBetweenBytesWithNothingTyped(benchmark::State& state) {
  KeyTestWithNothingTyped<true>(state);
}
BENCHMARK(BM_KeyPressedBetweenBytesWithNothingTyped);

void BM_KeyPressedWithNothingTyped(benchmark::State& state) {
  KeyTestWithNothingTyped<false>(state);
}
BENCHMARK(BM_KeyPressedWithNothingTyped);

}  // namespace
