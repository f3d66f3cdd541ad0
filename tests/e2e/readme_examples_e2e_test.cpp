// The README's velkor-batch examples stay true: each "$ velkor-batch ...; echo $?"
// block of its velkor-batch section runs on the strict simulator with the shipped
// library, a blank chip of the named type's size at the type's supply, and a data file
// of that size, and must print the lines shown (standard error, then standard output)
// and end with the status shown. The examples run at the same time.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/type_choice.h"
#include "devicetypes/type_library.h"
#include "e2e/batch_runner.h"
#include "e2e/journey_support.h"
#include "platform/temp_directory.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Example {
  std::vector<std::string> args;  // after the program's name
  std::string shown;              // the lines it prints, each ended by '\n'
  int status = -1;
};

// The example blocks of the README's velkor-batch section.
std::vector<Example> ReadmeExamples() {
  const std::string readme = ReadWhole(std::string(VELKOR_SOURCE_DIR) + "/README.md");
  const size_t start = readme.find("\n## velkor-batch");
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  const std::string prompt = "    $ velkor-batch ";
  const std::string echo = "; echo $?";
  std::vector<Example> examples;
  std::vector<std::string> block;
  for (std::string line; std::getline(section, line);) {
    if (line.rfind(prompt, 0) == 0 && line.ends_with(echo)) {
      examples.emplace_back();
      std::istringstream words(line.substr(prompt.size(), line.size() - prompt.size() -
                                                              echo.size()));
      for (std::string word; words >> word;) examples.back().args.push_back(word);
      block.clear();
      continue;
    }
    if (examples.empty() || examples.back().status >= 0) continue;
    if (line.rfind("    ", 0) == 0) {
      block.push_back(line.substr(4));
      continue;
    }
    // The block's last line is the status; the lines before it are what was printed.
    examples.back().status = std::stoi(block.back());
    block.pop_back();
    for (const std::string& shown : block) examples.back().shown += shown + "\n";
  }
  return examples;
}

// The shipped library as TYPEFILE.VLK holds it.
ProgramState ShippedLibrary() {
  ProgramState s;
  const std::string bytes = ReadWhole(VELKOR_TYPE_FILE);
  s.typeCount = static_cast<int16_t>(bytes.size() / sizeof(DeviceType));
  for (int k = 1; k <= s.typeCount; ++k) {
    std::memcpy(&s.TypeLibrary[k], bytes.data() + (k - 1) * sizeof(DeviceType),
                sizeof(DeviceType));
  }
  return s;
}

// The entry an example's --type or --type-name selects, if one.
std::optional<int16_t> TypeOf(const ProgramState& library, const std::vector<std::string>& args) {
  std::string error;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--type") return TypeOfValue(library, args[i + 1], error);
    if (args[i] == "--type-name") return TypeOfName(library, args[i + 1], error);
  }
  return std::nullopt;
}

TEST(ReadmeExamplesE2e, EveryVelkorBatchExampleRunsAsShown) {
  const ProgramState library = ShippedLibrary();
  const std::vector<Example> examples = ReadmeExamples();
  ASSERT_GE(examples.size(), 3u) << "the README's velkor-batch section lost its examples";
  std::vector<std::unique_ptr<TempDirectory>> dirs;
  std::vector<std::future<BatchRunResult>> runs;
  for (const Example& example : examples) {
    const std::optional<int16_t> type = TypeOf(library, example.args);
    const DeviceType& record = library.TypeLibrary[type.value_or(0)];
    const int32_t bytes = type ? PowerOfTwo(record.sizeCode) : 8192;
    dirs.push_back(std::make_unique<TempDirectory>());
    dirs.back()->WriteFile("TYPEFILE.VLK", ReadWhole(VELKOR_TYPE_FILE));
    dirs.back()->WriteFile("rom.bin", journey::Image(bytes));
    const std::vector<std::string> environment = {
        "VELKOR_PORT=sim", "VELKOR_SIM_CHIP=chip.bin",
        "VELKOR_SIM_SIZE=" + std::to_string(bytes / 1024) + "K",
        "VELKOR_SIM_VCC=" + std::to_string(type && record.vccVolts == 6 ? 6 : 5),
        "VELKOR_SIM_STRICT=1"};
    runs.push_back(std::async(std::launch::async, [&example, environment,
                                                   path = dirs.back()->Path()] {
      return RunBatchProgram(example.args, environment, path);
    }));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string command;
    for (const std::string& word : examples[i].args) command += " " + word;
    SCOPED_TRACE("velkor-batch" + command);
    const BatchRunResult result = runs[i].get();
    EXPECT_EQ(result.err + result.out, examples[i].shown);
    EXPECT_EQ(result.exitCode, examples[i].status);
  }
}

}  // namespace
