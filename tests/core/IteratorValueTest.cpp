// The iterators findAll hands out: which ids they yield in each representation, in
// which order, and what nextValue puts in the box.
#include "ContainerProbe.h"

#include <marvola/DataMem.h>
#include <marvola/IteratorValue.h>
#include <marvola/MutableContainer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using mvltest::ContainerProbe;
using mvltest::Representation;

// Every id the iterator yields, in its order; the iterator is deleted.
std::vector<unsigned int> drain(mvl::Iterator<unsigned int>* it) {
  // The pointer is dereferenced unchecked, so a null result of findAll must not reach this point;
  // found tests for null before it calls.
  std::vector<unsigned int> ids;
  std::unique_ptr<mvl::Iterator<unsigned int>> owned(it);
  while (owned->hasNext()) ids.push_back(owned->next());
  return ids;
}

class FindAll : public ::testing::TestWithParam<Representation> {
 protected:
  void SetUp() override { c.pin(GetParam()); }
  bool vect() const { return GetParam() == Representation::VECT; }

  // The ids yielded: exactly in order for the vector, as a set for the map.
  std::vector<unsigned int> found(const std::string& value, bool equal) {
    // EXPECT_NE only records the failure and goes on, so the return below is what keeps a null
    // iterator out of drain.
    mvl::Iterator<unsigned int>* it = c.findAll(value, equal);
    EXPECT_NE(it, nullptr);
    if (it == nullptr) return {};
    std::vector<unsigned int> ids = drain(it);
    // Sorting keeps duplicates, so an id yielded twice still fails the comparison. The vector's
    // ids stay unsorted, which makes a wrong order fail too.
    if (!vect()) std::sort(ids.begin(), ids.end());
    return ids;
  }

  ContainerProbe<std::string> c;
};

INSTANTIATE_TEST_SUITE_P(BothRepresentations, FindAll,
                         ::testing::Values(Representation::VECT, Representation::HASH),
                         [](const ::testing::TestParamInfo<Representation>& param) {
                           return param.param == Representation::VECT ? std::string("VECT") : std::string("HASH");
                         });

TEST_P(FindAll, OtherThanTheDefaultSkipsTheDefaultSlots) {
  // Set in falling order, expected in rising order. In the vector the ids 4 to 6 lie between the
  // two and hold the default, so the search has to pass over them.
  c.set(7, "seven");
  c.set(3, "three");
  EXPECT_EQ(found("", false), (std::vector<unsigned int>{3, 7}));
}

TEST_P(FindAll, EqualYieldsEveryIdHoldingTheText) {
  // Id 5 goes from "b" to "a" and id 20 from "b" back to the default, so "a" ends on 2, 5, 9 and
  // 14 and "b" on no id.
  const std::vector<std::pair<unsigned int, std::string>> sets = {
      {14, "a"}, {2, "a"}, {5, "b"}, {9, "a"}, {20, "b"}, {5, "a"}, {20, ""}};
  for (const auto& s : sets) c.set(s.first, s.second);
  EXPECT_EQ(found("a", true), (std::vector<unsigned int>{2, 5, 9, 14}));
  EXPECT_EQ(found("b", true), std::vector<unsigned int>{});
  EXPECT_EQ(found("", false), (std::vector<unsigned int>{2, 5, 9, 14}));
}

TEST_P(FindAll, NothingMatchesATextNoIdHolds) {
  c.set(4, "x");
  // A text that no id holds gives an iterator with nothing to yield, not null.
  mvl::Iterator<unsigned int>* it = c.findAll("absent", true);
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->hasNext());
  delete it;
}

TEST_P(FindAll, TheDefaultIsRefusedOnlyWhenSearchedForEquality) {
  EXPECT_EQ(c.findAll("", true), nullptr);
  EXPECT_EQ(found("", false), std::vector<unsigned int>{});
  c.setAll("d");
  // setAll leaves an empty vector behind, so the representation under test is pinned again. From
  // here "" is an ordinary text and "d" the refused one.
  c.pin(GetParam());
  c.set(1, "");
  EXPECT_EQ(c.findAll("d", true), nullptr);
  EXPECT_EQ(found("", true), std::vector<unsigned int>{1});
}

// The vector compares the slots that hold the default like any other: a search for
// ids whose text differs from a held text also yields the default ids of its range,
// which the map does not hold.
TEST_P(FindAll, DefaultSlotsCountInTheVectorOnly) {
  // The range becomes 3 to 7: id 3 holds "a", 4 to 6 hold the default "" and 7 holds "b".
  c.set(3, "a");
  c.set(7, "b");
  if (vect())
    EXPECT_EQ(found("a", false), (std::vector<unsigned int>{4, 5, 6, 7}));
  else
    EXPECT_EQ(found("a", false), std::vector<unsigned int>{7});
}

TEST_P(FindAll, NextValueFillsTheBoxWithTheMatchAndMovesOn) {
  c.set(12, "twelve");
  c.set(4, "four");
  c.set(30, "thirty");
  // nextValue is reached through IteratorValue, hence the cast. The second iterator runs the same
  // search in step, so no fixed order of ids has to be assumed for the map.
  std::unique_ptr<mvl::IteratorValue> byValue(static_cast<mvl::IteratorValue*>(c.findAll("", false)));
  std::unique_ptr<mvl::Iterator<unsigned int>> byId(c.findAll("", false));
  mvl::TypedValueContainer<std::string> box;
  unsigned int yielded = 0;
  while (byId->hasNext()) {
    ASSERT_TRUE(byValue->hasNext());
    const unsigned int id = byValue->nextValue(box);
    EXPECT_EQ(id, byId->next());
    EXPECT_EQ(box.value, c.get(id));
    ++yielded;
  }
  EXPECT_FALSE(byValue->hasNext());
  // Without this count two iterators that yield nothing would pass.
  EXPECT_EQ(yielded, 3u);
}

TEST_P(FindAll, NextValueLeavesABoxOfAnotherTypeAlone) {
  c.set(6, "six");
  c.set(9, "nine");
  std::unique_ptr<mvl::IteratorValue> it(static_cast<mvl::IteratorValue*>(c.findAll("six", true)));
  // The container holds strings and the box an int: the id is still returned and the iterator
  // still moves on, but 42 stays.
  mvl::TypedValueContainer<int> box(42);
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(it->nextValue(box), 6u);
  EXPECT_EQ(box.value, 42);
  EXPECT_FALSE(it->hasNext());
}

TEST_P(FindAll, ScalarContainersYieldTheirIdsToo) {
  ContainerProbe<int> ints;
  ints.pin(GetParam());
  ints.set(8, 3);
  ints.set(2, 3);
  ints.set(5, -1);
  std::vector<unsigned int> ids = drain(ints.findAll(3, true));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<unsigned int>{2, 8}));
  std::unique_ptr<mvl::IteratorValue> it(static_cast<mvl::IteratorValue*>(ints.findAll(-1, true)));
  mvl::TypedValueContainer<int> box;
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(it->nextValue(box), 5u);
  EXPECT_EQ(box.value, -1);
}

TEST(FindAllVector, StartsAtTheLowestIdOfTheRange) {
  // Not pinned: the ids span 998 to 1004, only seven slots, so the container stays a vector.
  // Setting 998 last makes the range grow downwards.
  ContainerProbe<std::string> c;
  c.set(1000, "x");
  c.set(1004, "x");
  c.set(998, "y");
  ASSERT_TRUE(c.isVect());
  EXPECT_EQ(drain(c.findAll("", false)), (std::vector<unsigned int>{998, 1000, 1004}));
  EXPECT_EQ(drain(c.findAll("x", true)), (std::vector<unsigned int>{1000, 1004}));
}

}  // namespace
