// The README's velkor-batch recipes for boards stay true: every shell block of its
// Recipes part that uses lanes, sums, --repeat, --passes, the bench log or a pipe runs
// under bash on the strict simulator with the shipped library, in a directory with the
// files the recipes name. A stand-in for the socket stands between the recipes and
// velkor-batch: each --lane K/N is its own chip, each auto or program without a lane a
// fresh blank chip, and the other commands the chip programmed last. Every block must
// end with status 0 and report no failure; a bench log it leaves has a line per run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The indented blocks of the README's Recipes part that use the features for boards.
std::vector<std::string> RecipeBlocks() {
  const std::string readme = ReadWhole(std::string(VELKOR_SOURCE_DIR) + "/README.md");
  const size_t start = readme.find("\n### Recipes");
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream part(readme.substr(start, end - start));
  std::vector<std::string> blocks;
  bool inBlock = false;
  for (std::string line; std::getline(part, line);) {
    const bool code = line.rfind("    ", 0) == 0;
    if (code && !inBlock) blocks.emplace_back();
    if (code) blocks.back() += line.substr(4) + "\n";
    inBlock = code || (inBlock && line.empty());
  }
  std::erase_if(blocks, [](const std::string& block) {
    static const char* const kFeatures[] = {"--lane", " sums ", "--repeat", "--passes",
                                            "--log", " - "};
    return std::none_of(std::begin(kFeatures), std::end(kFeatures), [&block](const char* f) {
      return block.find(f) != std::string::npos;
    });
  });
  return blocks;
}

// The socket's stand-in, then two Enters on standard input for the loops that ask.
constexpr const char* kSocket = R"(n=0
velkor-batch() {
  local size=64K chip lane
  case " $* " in *" 27C256 "*) size=32K ;; esac
  lane=$(printf '%s\n' "$@" | grep -x '[0-3]/[24]')
  if [ -n "$lane" ]; then
    chip=lane-${lane%/*}.bin
  else
    case " $* " in
      *" auto "* | *" program "*)
        socket_count=$((socket_count + 1))
        chip=chip-$socket_count.bin
        echo "$chip" > last-chip
        ;;
      *) chip=$(cat last-chip 2>/dev/null || echo chip.bin) ;;
    esac
  fi
  VELKOR_SIM_CHIP=$chip VELKOR_SIM_SIZE=$size command velkor-batch "$@"
}
exec < <(printf '\n\n')
)";

std::string BuildDirectory() {
  const std::string binary = VELKOR_BATCH_BINARY;
  return binary.substr(0, binary.find_last_of('/'));
}

TEST(ReadmeRecipesE2e, EveryRecipeRunsOnTheSimulator) {
  const std::vector<std::string> blocks = RecipeBlocks();
  ASSERT_GE(blocks.size(), 6u) << "the README's recipes for boards are gone";
  const std::vector<std::string> environment = {
      "PATH=" + BuildDirectory() + ":/usr/bin:/bin", "VELKOR_PORT=sim", "VELKOR_SIM_STRICT=1",
      "HOME=/nonexistent"};
  std::vector<std::unique_ptr<TempDirectory>> dirs;
  std::vector<std::future<BatchRunResult>> runs;
  for (const std::string& block : blocks) {
    dirs.push_back(std::make_unique<TempDirectory>());
    TempDirectory& dir = *dirs.back();
    dir.WriteFile("TYPEFILE.VLK", ReadWhole(VELKOR_TYPE_FILE));
    dir.WriteFile("board.bin", journey::Image(65536));
    dir.WriteFile("rom.bin", journey::Image(32768).substr(1) + "x");
    dir.WriteFile("game.bin", journey::Image(32768));
    runs.push_back(std::async(std::launch::async, [&block, &environment, path = dir.Path()] {
      return RunBatchProgram({"-c", std::string(kSocket) + block}, environment, path,
                             "/bin/bash");
    }));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(blocks[i]);
    const BatchRunResult result = runs[i].get();
    EXPECT_EQ(result.exitCode, 0) << result.err << result.out;
    EXPECT_EQ(result.out.find("failed"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("violation"), std::string::npos) << result.err;
    const std::string log = ReadWhole(dirs[i]->PathOf("bench.log"));
    if (blocks[i].find("--log bench.log") == std::string::npos) continue;
    // A header and a line for each of the two chips, every one of twelve fields.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3 * 11) << log;
    // The fields the recipe cuts out are the ones it says.
    EXPECT_NE(result.out.find("time\tpart\tmessage\tstatus\n"), std::string::npos) << result.out;
  }
}

}  // namespace
