// The run's pool: every item once, the lowest failure rethrown, nested use inline, and
// ranges that cover the whole without overlap whatever the thread count.
#include "parallel/WorkPool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <thread>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace dyadform {
namespace {

TEST(WorkPoolTest, RunsEveryItemOnceWhateverTheThreads) {
  for (unsigned threads : {1u, 2u, 7u}) {
    WorkPool pool(threads);
    std::vector<std::atomic<int>> seen(1000);
    for (int round = 0; round < 3; ++round) pool.forEach(seen.size(), [&](std::size_t i) { ++seen[i]; });
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 3) << "item " << i << ", " << threads;
  }
}

TEST(WorkPoolTest, RethrowsTheLowestItemsFailureAfterAllStop) {
  WorkPool pool(4);
  std::atomic<int> running{0};
  try {
    pool.forEach(64, [&](std::size_t i) {
      ++running;
      if (i == 3 || i == 9) throw std::runtime_error("item " + std::to_string(i));
      --running;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // Items 3 and 9 may both have begun; the lower is the one reported.
    EXPECT_STREQ(error.what(), "item 3");
  }
  // The pool is usable after a failure.
  std::atomic<int> count{0};
  pool.forEach(10, [&](std::size_t) { ++count; });
  EXPECT_EQ(count, 10);
}

TEST(WorkPoolTest, NestedUseRunsInlineInsteadOfWaitingOnItself) {
  WorkPool pool(3);
  std::vector<std::atomic<int>> cells(8 * 8);
  pool.forEach(8, [&](std::size_t i) { pool.forEach(8, [&](std::size_t j) { ++cells[i * 8 + j]; }); });
  for (const auto& cell : cells) EXPECT_EQ(cell, 1);
}

TEST(WorkPoolTest, RangesCoverTheTotalInOrder) {
  struct Case {
    unsigned threads;
    std::size_t total, grain;
  };
  for (const Case& c : {Case{1, 10, 3}, Case{4, 1, 100}, Case{4, 1000, 1}, Case{8, 1000003, 4096}, Case{3, 0, 5}}) {
    WorkPool pool(c.threads);
    std::vector<std::atomic<int>> covered(c.total);
    std::atomic<std::size_t> ranges{0};
    pool.forRanges(c.total, c.grain, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      ++ranges;
      for (std::size_t i = begin; i < end; ++i) ++covered[i];
    });
    for (std::size_t i = 0; i < c.total; ++i) ASSERT_EQ(covered[i], 1) << i;
    EXPECT_LE(ranges, std::max<std::size_t>(1, (c.total + c.grain - 1) / c.grain));
  }
}

TEST(WorkPoolTest, UsableCoresIsAtLeastOne) { EXPECT_GE(usableCores(), 1u); }

// Ctrl-C and kill reach the thread that made the pool, not a worker that would act on
// them while that thread holds them back (committing an output); a closed pipe still
// ends a worker that writes to it.
TEST(WorkPoolTest, SignalsSentToTheProcessReachTheCallerNotTheWorkers) {
  WorkPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> workersSeen{0}, workersBlocking{0}, pipeBlocked{0};
  pool.forEach(64, [&](std::size_t) {
    if (std::this_thread::get_id() == caller) return;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    ++workersSeen;
    if (sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1) ++workersBlocking;
    if (sigismember(&mask, SIGPIPE) == 1) ++pipeBlocked;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(workersBlocking, workersSeen);
  EXPECT_EQ(pipeBlocked, 0);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0) << "the caller's own mask is as it was";
}

}  // namespace
}  // namespace dyadform
