// Start-up's reading of CONFIG.VLK when its second line is 1 GiB long with no line end:
// sparse (a hole, skipped unread) and dense (data, searched for a line end). Each file
// is made once in a temporary directory and removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "linux/posix_file_system.h"
#include "shell/config_file.h"
#include "testing/test_platform.h"

namespace {

constexpr off_t kLineBytes = off_t{1} << 30;
constexpr const char* kStart = "888\r\n1 ";

// A directory with a CONFIG.VLK whose second line runs to the end of the file.
class LongLineConfig {
 public:
  explicit LongLineConfig(bool dense) {
    char pattern[] = "/tmp/velkor-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return;
    directory_ = made;
    const std::string file = directory_ + "/CONFIG.VLK";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string start = kStart;
    bool written = write(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size());
    if (dense) {
      const std::vector<char> piece(1 << 20, 'x');
      for (off_t at = 0; written && at < kLineBytes; at += static_cast<off_t>(piece.size())) {
        written = write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
      }
    }
    ready_ = written && ftruncate(fd, static_cast<off_t>(start.size()) + kLineBytes) == 0;
    close(fd);
  }
  ~LongLineConfig() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  bool Ready() const { return ready_; }
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  bool ready_ = false;
};

void BM_ReadConfigWithAGigabyteLine(benchmark::State& state, bool dense) {
  LongLineConfig config(dense);
  if (!config.Ready()) {
    state.SkipWithError("cannot make the settings file");
    return;
  }
  TestPlatform platform(std::make_unique<PosixFileSystem>(config.Directory()));
  for (auto _ : state) {
    std::optional<ConfigSettings> settings = ReadConfig(platform.ctx);
    if (!settings || settings->deviceIndex != 1) state.SkipWithError("read wrongly");
    benchmark::DoNotOptimize(settings);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLineBytes));
}

BENCHMARK_CAPTURE(BM_ReadConfigWithAGigabyteLine, Sparse, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadConfigWithAGigabyteLine, Dense, true)->Unit(benchmark::kMillisecond);

}  // namespace
