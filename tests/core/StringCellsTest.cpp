// The cells a container keeps its strings in: a cell never moves while its string lives
// (the container's references rely on it), a cell given back is used again before any
// new room is taken, and values of every length survive the blocks' growth.
#include <marvola/MutableContainer.h>
#include <marvola/StringCells.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(StringCells, HandsOutDistinctAlignedCellsAndReusesGivenOnes) {
  mvl::StringCells cells;
  std::set<void*> taken;
  std::vector<void*> order;
  for (int k = 0; k < 5000; ++k) {
    void* cell = cells.take();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell) % alignof(std::string), 0u);
    EXPECT_TRUE(taken.insert(cell).second);
    order.push_back(cell);
  }
  // Given back, the cells come again, the last given first, before any fresh one.
  for (int k = 0; k < 3; ++k) cells.give(order[std::size_t(k) * 100]);
  EXPECT_EQ(cells.take(), order[200]);
  EXPECT_EQ(cells.take(), order[100]);
  EXPECT_EQ(cells.take(), order[0]);
  EXPECT_EQ(taken.count(cells.take()), 0u);
}

// References into the container stay valid while other ids are set, across many new
// blocks of cells and the slots' reallocations, for short and long texts alike.
TEST(StringCells, KeepTheContainersReferencesValidWhileItGrows) {
  mvl::MutableContainer<std::string> container;
  const auto text = [](unsigned int id) {
    return id % 2 == 0 ? std::to_string(id) : "a value too long for the string itself " + std::to_string(id);
  };
  std::vector<const std::string*> early;
  for (unsigned int id = 0; id < 64; ++id) {
    container.set(id, text(id));
    early.push_back(&container.get(id));
  }
  for (unsigned int id = 64; id < 200000; ++id) container.set(id, text(id));
  // Overwrites give cells back and take them again.
  for (unsigned int id = 1000; id < 200000; id += 3) container.set(id, text(id + 1));
  for (unsigned int id = 0; id < 64; ++id) {
    EXPECT_EQ(early[id], &container.get(id));
    EXPECT_EQ(*early[id], text(id));
  }
  for (unsigned int id = 64; id < 200000; ++id)
    ASSERT_EQ(container.get(id), id >= 1000 && (id - 1000) % 3 == 0 ? text(id + 1) : text(id)) << id;
}

}  // namespace
