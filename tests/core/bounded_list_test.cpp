// The bounded list: the first entries up to its limit, in order, every entry counted,
// and a copy that goes on as the original would.
#include "core/bounded_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Entries(const BoundedList<int>& list) { return {list.begin(), list.end()}; }

TEST(BoundedList, KeepsTheFirstEntriesAndCountsThemAll) {
  struct Case {
    size_t limit;
    int noted;
    std::vector<int> kept;
    int64_t notKept;
  };
  const Case cases[] = {
      {0, 3, {}, 3},
      {2, 0, {}, 0},
      {2, 1, {1}, 0},
      {2, 2, {1, 2}, 0},
      {2, 5, {1, 2}, 3},
  };
  for (const Case& c : cases) {
    BoundedList<int> list(c.limit);
    for (int i = 1; i <= c.noted; ++i) list.Note(i);
    EXPECT_EQ(Entries(list), c.kept) << c.limit << " " << c.noted;
    EXPECT_EQ(list.Noted(), c.noted) << c.limit << " " << c.noted;
    EXPECT_EQ(list.NotKept(), c.notKept) << c.limit << " " << c.noted;
  }
}

TEST(BoundedList, ACopyKeepsItsLimitAndItsCount) {
  BoundedList<int> list(3);
  list.Note(1);
  list.Note(2);
  BoundedList<int> copy(list);
  BoundedList<int> assigned;
  assigned = list;
  for (BoundedList<int>* each : {&copy, &assigned}) {
    each->Note(3);
    each->Note(4);
    EXPECT_EQ(Entries(*each), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(each->Noted(), 4);
    EXPECT_EQ(each->Limit(), 3u);
  }
  EXPECT_EQ(Entries(list), (std::vector<int>{1, 2}));
}

}  // namespace
