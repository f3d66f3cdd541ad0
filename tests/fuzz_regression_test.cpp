// Replays every committed input of every fuzz target through the target's own entry:
// the seed corpus under fuzz/corpus/<target>/ and each input that once broke an
// invariant, kept under fuzz/regressions/<target>/. The whole-program entry holds each
// run to its bound (its port budget and a short wind-down after it) as an invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/config_file_entry.h"
#include "fuzz/data_file_entry.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/intel_hex_entry.h"
#include "fuzz/key_decoder_entry.h"
#include "fuzz/program_entry.h"
#include "fuzz/s_records_entry.h"
#include "fuzz/type_editor_entry.h"
#include "fuzz/type_library_entry.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  FuzzEntry entry;
};

const Target kTargets[] = {
    {"type_library", FuzzTypeLibrary},
    {"type_editor", FuzzTypeEditor},
    {"config_file", FuzzConfigFile},
    {"data_file", FuzzDataFile},
    {"program", FuzzProgram},
    {"key_decoder", FuzzKeyDecoder},
    {"intel_hex", FuzzIntelHex},
    {"s_records", FuzzSRecords},
};

// The files of a directory in name order; none when it does not exist.
std::vector<fs::path> InputsIn(const fs::path& directory) {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(directory)) return inputs;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<uint8_t> ReadInput(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FuzzRegression : public testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, EveryKeptInputKeepsTheInvariants) {
  const fs::path root = fs::path(VELKOR_SOURCE_DIR) / "fuzz";
  const std::vector<fs::path> corpus = InputsIn(root / "corpus" / GetParam().name);
  ASSERT_FALSE(corpus.empty()) << "no seed corpus for " << GetParam().name;
  std::vector<fs::path> inputs = corpus;
  for (const fs::path& kept : InputsIn(root / "regressions" / GetParam().name)) {
    inputs.push_back(kept);
  }
  for (const fs::path& path : inputs) {
    std::vector<uint8_t> bytes = ReadInput(path);
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), "") << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& target) {
                           return std::string(target.param.name);
                         });

}  // namespace
