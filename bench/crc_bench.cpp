// Speed of the checksum over the largest image, 512 KiB, in bytes per second.
#include <benchmark/benchmark.h>

#include "buffer/crc.h"
#include "buffer/data_buffer.h"
#include "testing/test_platform.h"

namespace {

void BM_ComputeCrc512KiB(benchmark::State& state) {
  TestPlatform t;
  t.StartUpState();
  // Varied bytes, so the table look-ups are not all of one entry.
  for (int block = 0; block <= t.state.lastBlock; ++block) {
    for (int offset = 0; offset < kBlockSize; ++offset) {
      (*t.state.DataBuffer[block])[offset] = static_cast<uint8_t>(offset * 7 + block);
    }
  }
  t.state.startAddress = 0;
  t.state.endAddress = BufferCapacity(t.state) - 1;
  for (auto _ : state) {
    ComputeCrc(t.ctx);
    benchmark::DoNotOptimize(t.state.crc16);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BufferCapacity(t.state)));
}
BENCHMARK(BM_ComputeCrc512KiB);

}  // namespace
