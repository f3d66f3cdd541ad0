// The README's velkor-batch examples stay true: each "$ [NAME=VALUE ...] velkor-batch
// ...; echo $?" block runs on the strict simulator with the shipped library, a blank
// chip of the named type's size at the type's supply, a data file of that size and the
// example's own settings, and must print the lines shown (standard error, then standard
// output) and end with the status shown; a waveform it asks for must hold the run's
// changes. The examples run at the same time.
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
  std::vector<std::string> settings;  // the NAME=VALUE words before the program's name
  std::vector<std::string> args;      // after the program's name
  std::string shown;              // the lines it prints, each ended by '\n'
  int status = -1;
};

// The words of a "$ [NAME=VALUE ...] velkor-batch ARGS; echo $?" line, if it is one.
std::optional<Example> ExampleCommand(const std::string& line) {
  const std::string prompt = "    $ ";
  const std::string echo = "; echo $?";
  if (line.rfind(prompt, 0) != 0 || !line.ends_with(echo)) return std::nullopt;
  std::istringstream words(line.substr(prompt.size(), line.size() - prompt.size() -
                                                          echo.size()));
  Example example;
  std::string word;
  while (words >> word && word.find('=') != std::string::npos) example.settings.push_back(word);
  if (word != "velkor-batch") return std::nullopt;
  while (words >> word) example.args.push_back(word);
  return example;
}

// The value an example's own NAME=VALUE gives NAME.
std::optional<std::string> SettingOf(const Example& example, const std::string& name) {
  for (const std::string& setting : example.settings) {
    if (setting.rfind(name + "=", 0) == 0) return setting.substr(name.size() + 1);
  }
  return std::nullopt;
}

// The example blocks of the README.
std::vector<Example> ReadmeExamples() {
  std::istringstream readme(ReadWhole(std::string(VELKOR_SOURCE_DIR) + "/README.md"));
  std::vector<Example> examples;
  std::vector<std::string> block;
  for (std::string line; std::getline(readme, line);) {
    if (std::optional<Example> command = ExampleCommand(line)) {
      examples.push_back(*command);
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
    std::vector<std::string> environment = example.settings;
    for (const std::string& setting :
         {std::string("VELKOR_PORT=sim"), std::string("VELKOR_SIM_CHIP=chip.bin"),
          "VELKOR_SIM_SIZE=" + std::to_string(bytes / 1024) + "K",
          "VELKOR_SIM_VCC=" + std::to_string(type && record.vccVolts == 6 ? 6 : 5),
          std::string("VELKOR_SIM_STRICT=1")}) {
      if (!SettingOf(example, setting.substr(0, setting.find('=')))) {
        environment.push_back(setting);
      }
    }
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
    const std::optional<std::string> trace = SettingOf(examples[i], "VELKOR_TRACE");
    if (trace && trace->ends_with(".vcd")) {
      const std::string dump = ReadWhole(dirs[i]->Path() + "/" + *trace);
      const size_t changes = dump.find("$dumpvars");
      EXPECT_NE(changes, std::string::npos) << "the waveform holds no change";
      EXPECT_NE(dump.find("\n#", changes), std::string::npos) << "the waveform has one time";
    }
  }
}

}  // namespace
