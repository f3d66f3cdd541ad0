// Speed of writing and reading a full 512 KiB image as Intel HEX and as S-records, in
// image bytes per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "files/intel_hex.h"
#include "files/record_text.h"
#include "files/s_records.h"

namespace {

constexpr size_t kImageBytes = 524288;

// Varied bytes with no all-blank record, so every record is written and read.
std::vector<uint8_t> FullImage() {
  std::vector<uint8_t> image(kImageBytes);
  for (size_t p = 0; p < image.size(); ++p) image[p] = static_cast<uint8_t>(p * 7 + p / 8192);
  return image;
}

std::string Write(DataFileFormat format, const std::vector<uint8_t>& image) {
  return format == DataFileFormat::SRecord ? WriteSRecords(image, "BENCH.S28")
                                           : WriteIntelHex(image);
}

void BM_WriteText(benchmark::State& state, DataFileFormat format) {
  std::vector<uint8_t> image = FullImage();
  for (auto _ : state) benchmark::DoNotOptimize(Write(format, image));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}

void BM_ReadText(benchmark::State& state, DataFileFormat format) {
  std::string text = Write(format, FullImage());
  for (auto _ : state) {
    StagedImage image(kImageBytes, kImageBytes);
    std::string fault = ReadRecordText(format, text, image);
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    benchmark::DoNotOptimize(image.At(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}

BENCHMARK_CAPTURE(BM_WriteText, IntelHex512KiB, DataFileFormat::IntelHex);
BENCHMARK_CAPTURE(BM_WriteText, SRecords512KiB, DataFileFormat::SRecord);
BENCHMARK_CAPTURE(BM_ReadText, IntelHex512KiB, DataFileFormat::IntelHex);
BENCHMARK_CAPTURE(BM_ReadText, SRecords512KiB, DataFileFormat::SRecord);

}  // namespace
