// Matching type names: each rule is a test of one description against the name, tried
// in order over the whole library until one of them matches an entry.
#include "batch/type_choice.h"

#include <array>

#include "devicetypes/type_library.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/letter_case.h"

namespace {

// A description as UTF-8, its code page 437 glyphs included.
std::string DescriptionText(const DeviceType& type) {
  std::string text;
  for (char c : Description(type)) AppendUtf8(text, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return upper;
}

// The part number: the description up to its first blank.
std::string_view FirstWord(std::string_view text) {
  const size_t blank = text.find(' ');
  return blank == std::string_view::npos ? text : text.substr(0, blank);
}

using MatchRule = bool (*)(std::string_view description, std::string_view name);

// Whole description, part number, part of the description; both texts upper case.
constexpr std::array<MatchRule, 3> kMatchRules{
    [](std::string_view d, std::string_view n) { return d == n; },
    [](std::string_view d, std::string_view n) { return FirstWord(d) == n; },
    [](std::string_view d, std::string_view n) { return d.find(n) != std::string_view::npos; },
};

bool IsIndex(std::string_view value) {
  if (value.empty() || value.size() > 3) return false;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<int16_t> TypesMatching(const ProgramState& s, std::string_view name) {
  if (name.empty()) {
    std::vector<int16_t> all;
    for (int16_t k = 1; k <= s.typeCount; ++k) all.push_back(k);
    return all;
  }
  const std::string wanted = UpperCase(name);
  for (MatchRule rule : kMatchRules) {
    std::vector<int16_t> found;
    for (int16_t k = 1; k <= s.typeCount; ++k) {
      if (rule(UpperCase(DescriptionText(s.TypeLibrary[k])), wanted)) found.push_back(k);
    }
    if (!found.empty()) return found;
  }
  return {};
}

std::optional<int16_t> TypeOfName(const ProgramState& s, std::string_view name,
                                  std::string& error) {
  const std::vector<int16_t> found = TypesMatching(s, name);
  if (found.size() == 1) return found[0];
  if (found.empty()) {
    error = NoTypeMatches(name);
  } else {
    error = std::to_string(found.size()) + " types match \"" + std::string(name) + "\":\n" +
            TypeLines(s, found);
    error.pop_back();  // the caller ends the last line
  }
  return std::nullopt;
}

std::optional<int16_t> TypeOfValue(const ProgramState& s, std::string_view value,
                                   std::string& error) {
  if (!IsIndex(value)) return TypeOfName(s, value, error);
  const int index = std::stoi(std::string(value));
  if (index >= 1 && index <= s.typeCount) return static_cast<int16_t>(index);
  // Digits beyond the library are matched as a name, but a user who meant an index
  // is told first that there is no such index.
  std::optional<int16_t> named = TypeOfName(s, value, error);
  if (!named) {
    error = "no type " + std::string(value) + " (the library holds " +
            std::to_string(s.typeCount) + "); " + error;
  }
  return named;
}

std::string TypeLine(const ProgramState& s, int16_t k) {
  const DeviceType& type = s.TypeLibrary[k];
  const uint16_t pulse = PulseWidth(type);
  return std::to_string(k) + "\t" + DescriptionText(type) + "\t" +
         std::to_string(PowerOfTwo(type.sizeCode) / 1024) + "\t" +
         (pulse == 0 ? std::string("0.1") : std::to_string(pulse)) + "\t" +
         std::to_string(type.pulseRetries) + "\n";
}

std::string TypeLines(const ProgramState& s, const std::vector<int16_t>& entries) {
  std::string lines;
  for (int16_t k : entries) lines += TypeLine(s, k);
  return lines;
}

std::string NoTypeMatches(std::string_view name) {
  return "no type matches \"" + std::string(name) + "\" (velkor-batch types lists them)";
}

std::string PartNumber(const ProgramState& state, int16_t k) {
  return std::string(FirstWord(DescriptionText(state.TypeLibrary[static_cast<size_t>(k)])));
}
