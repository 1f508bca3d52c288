// The container's two-ended vector: growing at either end keeps every element where
// its index says, through any number of reallocations.
#include <marvola/TwoEndedVector.h>

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the same operations on a TwoEndedVector and a std::deque, then compares the two here by
// size, emptiness, index and iterator range. The size check comes first because a failed ASSERT
// returns from this helper, so the loop never indexes past a shorter vector. That return does not
// stop the calling test. The last test needs no deque and checks computed positions instead.
void expectSame(const std::deque<int>& model, const mvl::TwoEndedVector<int>& v) {
  ASSERT_EQ(v.size(), model.size());
  ASSERT_EQ(v.empty(), model.empty());
  for (std::size_t k = 0; k < model.size(); ++k) ASSERT_EQ(v[k], model[k]) << "index " << k;
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), std::vector<int>(model.begin(), model.end()));
}

TEST(TwoEndedVector, GrowsAtBothEndsLikeADeque) {
  mvl::TwoEndedVector<int> v;
  std::deque<int> model;
  std::mt19937 rng(99u);
  // Draws 0 to 3 push back, 4 to 7 push front, 8 appends a run and 9 prepends one.
  std::uniform_int_distribution<int> kind(0, 9);
  // Zero is included, so empty runs are mixed in with growth.
  std::uniform_int_distribution<std::size_t> count(0, 40);
  for (int step = 0; step < 2000; ++step) {
    const int k = kind(rng);
    if (k < 4) {
      v.push_back(step);
      model.push_back(step);
    } else if (k < 8) {
      // Negated, so that from step 1 on an element's sign tells which end it came from.
      v.push_front(-step);
      model.push_front(-step);
    } else if (k == 8) {
      const std::size_t n = count(rng);
      v.append(n, step);
      model.insert(model.end(), n, step);
    } else {
      const std::size_t n = count(rng);
      v.prepend(n, -step);
      model.insert(model.begin(), n, -step);
    }
    if (step % 100 == 0) expectSame(model, v);
  }
  expectSame(model, v);
}

TEST(TwoEndedVector, OnlyOneEndGrowing) {
  for (bool front : {false, true}) {
    SCOPED_TRACE(front ? "front" : "back");
    mvl::TwoEndedVector<int> v;
    std::deque<int> model;
    for (int i = 0; i < 5000; ++i) {
      if (front) {
        v.push_front(i);
        model.push_front(i);
      } else {
        v.push_back(i);
        model.push_back(i);
      }
    }
    expectSame(model, v);
  }
}

TEST(TwoEndedVector, ClearEmptiesAndCanBeRefilled) {
  mvl::TwoEndedVector<int> v;
  v.append(100, 7);
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
  // Clearing an already empty vector must also leave it usable.
  v.clear();
  v.push_front(1);
  v.push_back(2);
  v.prepend(0, 5);
  v.append(0, 5);
  expectSame({1, 2}, v);
}

TEST(TwoEndedVector, WritesThroughTheIndexStay) {
  mvl::TwoEndedVector<int> v;
  v.append(10, 0);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<int>(k) * 2;
  v.prepend(1000, -1);
  v.append(1000, -2);
  // The 1000 prepended elements shift old index k to 1000 + k: v[1003] must hold 6.
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(v[1000 + k], static_cast<int>(k) * 2);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[v.size() - 1], -2);
}

}  // namespace
