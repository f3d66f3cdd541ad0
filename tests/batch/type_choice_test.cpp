// Choosing a type by index or name against the shipped library: the whole description,
// the part number, a part of a description, an index, digits beyond the library, an
// ambiguous name with its candidates, and a name that matches nothing.
#include "batch/type_choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The shipped library, loaded as TYPEFILE.VLK holds it.
const ProgramState& ShippedLibrary() {
  static const ProgramState state = [] {
    ProgramState s;
    std::ifstream in(VELKOR_TYPE_FILE, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    s.typeCount = static_cast<int16_t>(bytes.size() / sizeof(DeviceType));
    for (int k = 1; k <= s.typeCount; ++k) {
      std::memcpy(&s.TypeLibrary[k], bytes.data() + (k - 1) * sizeof(DeviceType),
                  sizeof(DeviceType));
    }
    return s;
  }();
  return state;
}

TEST(TypeChoice, IndexesAndNamesAgainstTheShippedLibrary) {
  ASSERT_EQ(ShippedLibrary().typeCount, 11);
  struct Case {
    const char* value;
    bool byName;      // --type-name rather than --type
    int16_t entry;    // 0: refused
    const char* error;
  };
  const Case cases[] = {
      {"27C512", false, 7, ""},                          // the part number
      {"27c256", true, 5, ""},                           // any case
      {"7", false, 7, ""},                               // an index
      {"011", false, 11, ""},                            // an index with a leading zero
      {"512K", true, 11, ""},                            // --type-name: a name, here a part
      {"27512", false, 8, ""},                           // digits beyond the library: a name
      {"2764A 8Kx8 NMOS 1ms pulse", false, 2, ""},       // the whole description
      {"2764", false, 2, ""},                            // a part: only 2764A holds it
      {"128Kx8", true, 9, ""},                           // a part in the middle
      {"27C0", false, 0,
       "3 types match \"27C0\":\n"
       "9\t27C010 128Kx8 CMOS 0.1ms pulse\t128\t0.1\t25\n"
       "10\t27C020 256Kx8 CMOS 0.1ms pulse\t256\t0.1\t25\n"
       "11\t27C040 512Kx8 CMOS 0.1ms pulse\t512\t0.1\t25"},
      {"99", false, 0,
       "no type 99 (the library holds 11); no type matches \"99\" (velkor-batch types lists "
       "them)"},
      {"2716", false, 0, "no type matches \"2716\" (velkor-batch types lists them)"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<int16_t> entry = c.byName ? TypeOfName(ShippedLibrary(), c.value, error)
                                                  : TypeOfValue(ShippedLibrary(), c.value, error);
    EXPECT_EQ(entry.value_or(0), c.entry) << c.value;
    EXPECT_EQ(error, c.error) << c.value;
  }
}

TEST(TypeChoice, TypesListsWhatTheTextMatchesByTheSameRules) {
  struct Case {
    const char* text;
    std::vector<int16_t> entries;
  };
  const Case cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"27C64", {1}},          // the part number wins over "27C64" as a part of nothing else
      {"nmos", {2, 4, 6, 8}},  // a part of the description
      {"27256", {6}},
      {"27C", {1, 3, 5, 7, 9, 10, 11}},
      {"Z80", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypesMatching(ShippedLibrary(), c.text), c.entries) << c.text;
  }
}

}  // namespace
