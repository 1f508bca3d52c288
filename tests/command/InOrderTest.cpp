// Work in stages on the pool: the ordered stages in the items' order, one at a time, each
// after the stage before it; no more items held than the window; a hand-over that says
// stop, or a stage that throws, ends the work without a thread left waiting.
#include "parallel/InOrder.h"

#include "parallel/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dyadform {
namespace {

// What the stages saw, each checking what must hold when it runs.
struct Watch {
  Watch(std::size_t count, std::size_t slots) : window(slots), stage(count, 0) {}

  void at(std::size_t i, int expected, int next) {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(stage[i], expected) << "item " << i;
    stage[i] = next;
  }

  std::size_t window;
  std::mutex mutex;
  std::vector<int> stage;
  std::atomic<std::size_t> held{0}, mostHeld{0}, ordered{0}, passedNext{0}, handedNext{0};
  // A pass and a hand-over may go at once (of different items), two of either never.
  std::atomic<bool> passing{false}, handing{false};
};

InOrderStages watched(Watch& watch, bool withPass) {
  InOrderStages stages;
  stages.make = [&](std::size_t i, std::size_t slot) {
    EXPECT_EQ(slot, i % watch.window);
    const std::size_t now = ++watch.held;
    for (std::size_t most = watch.mostHeld; now > most && !watch.mostHeld.compare_exchange_weak(most, now);) {
    }
    // Uneven items, so that later ones are often made first.
    if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    watch.at(i, 0, 1);
  };
  if (withPass) {
    stages.pass = [&](std::size_t i, std::size_t) {
      EXPECT_FALSE(watch.passing.exchange(true)) << "two passes at once";
      EXPECT_EQ(watch.passedNext++, i);
      watch.at(i, 1, 2);
      watch.passing = false;
    };
    stages.finish = [&](std::size_t i, std::size_t) { watch.at(i, 2, 3); };
  }
  stages.handOver = [&, withPass](std::size_t i, std::size_t) {
    EXPECT_FALSE(watch.handing.exchange(true)) << "two hand-overs at once";
    EXPECT_EQ(watch.handedNext++, i);
    watch.at(i, withPass ? 3 : 1, 4);
    --watch.held;
    watch.handing = false;
    return true;
  };
  return stages;
}

TEST(InOrderTest, OrderedStagesGoInOrderAfterTheStagesBefore) {
  struct Case {
    unsigned threads;
    std::size_t count, window;
    bool withPass;
  };
  const Case cases[] = {{1, 50, 4, true}, {4, 300, 3, true}, {4, 300, 16, false}, {8, 500, 1, true}, {3, 1, 8, false}};
  for (const Case& c : cases) {
    WorkPool pool(c.threads);
    Watch watch(c.count, c.threads == 1 ? 1 : c.window);
    forEachInOrder(pool, c.count, c.window, watched(watch, c.withPass));
    EXPECT_EQ(watch.handedNext, c.count);
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(watch.stage[i], 4) << "item " << i;
    // Made and not yet handed over: at most the window.
    EXPECT_LE(watch.mostHeld, watch.window) << c.threads << " threads, window " << c.window;
  }
}

TEST(InOrderTest, AHandOverThatSaysStopEndsTheWork) {
  WorkPool pool(4);
  std::atomic<std::size_t> made{0}, handed{0};
  InOrderStages stages;
  stages.make = [&](std::size_t, std::size_t) { ++made; };
  stages.handOver = [&](std::size_t i, std::size_t) {
    EXPECT_EQ(handed++, i);
    return i < 9;
  };
  forEachInOrder(pool, 1000, 6, stages);
  EXPECT_EQ(handed, 10u);
  // Nothing past the window beyond the item that stopped.
  EXPECT_LE(made, 10u + 6u);
}

TEST(InOrderTest, AStageThatThrowsEndsTheWorkAndIsRethrown) {
  for (int failing = 0; failing < 3; ++failing) {
    WorkPool pool(4);
    InOrderStages stages;
    auto fail = [failing](int stage, std::size_t i) {
      if (stage == failing && i == 17) throw std::runtime_error("item 17");
    };
    stages.make = [&](std::size_t i, std::size_t) { fail(0, i); };
    stages.pass = [&](std::size_t i, std::size_t) { fail(1, i); };
    stages.finish = [&](std::size_t, std::size_t) {};
    std::atomic<std::size_t> handed{0};
    stages.handOver = [&](std::size_t i, std::size_t) {
      fail(2, i);
      ++handed;
      return true;
    };
    EXPECT_THROW(forEachInOrder(pool, 200, 4, stages), std::runtime_error) << "stage " << failing;
    EXPECT_LE(handed, 17u) << "stage " << failing;
  }
}

}  // namespace
}  // namespace dyadform
