#include "parallel/InOrder.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace dyadform {

namespace {

// No thread waits for an item before it unless it has nothing else to do: the item a
// thread made is passed by whichever thread finds its turn come, and finished by any
// thread that comes by (the one that passed it, one that made a later item, one waiting
// for a slot to free up).
class Stages {
 public:
  Stages(std::size_t items, std::size_t slots, const InOrderStages& work)
      : count(items),
        window(slots),
        stages(work),
        ordered(work.pass || work.finish),
        made(slots, 0),
        finished(slots, 0) {}

  void item(std::size_t i) {
    try {
      std::unique_lock<std::mutex> lock(mutex);
      // A slot of its own, helping meanwhile.
      for (;;) {
        if (stopped) return;
        if (handed + window > i) break;
        if (!readyItems.empty()) {
          finishOne(lock);
          continue;
        }
        changed.wait(lock);
      }
      lock.unlock();
      stages.make(i, i % window);
      lock.lock();
      if (!ordered) return finishedItem(lock, i);
      made[i % window] = i + 1;
      if (!passing) {
        passing = true;
        while (!stopped && passed < count && made[passed % window] == passed + 1) {
          const std::size_t j = passed;
          lock.unlock();
          try {
            if (stages.pass) stages.pass(j, j % window);
          } catch (...) {
            lock.lock();
            passing = false;
            throw;
          }
          lock.lock();
          ++passed;
          readyItems.push_back(j);
          changed.notify_all();
        }
        passing = false;
      }
      while (!stopped && !readyItems.empty()) finishOne(lock);
    } catch (...) {
      stop();
      throw;
    }
  }

 private:
  // Finishes one of the items passed, then hands over those whose turn has come.
  void finishOne(std::unique_lock<std::mutex>& lock) {
    const std::size_t j = readyItems.front();
    readyItems.pop_front();
    lock.unlock();
    if (stages.finish) stages.finish(j, j % window);
    lock.lock();
    finishedItem(lock, j);
  }

  void finishedItem(std::unique_lock<std::mutex>& lock, std::size_t i) {
    finished[i % window] = i + 1;
    if (handing) return;
    handing = true;
    while (!stopped && handed < count && finished[handed % window] == handed + 1) {
      const std::size_t j = handed;
      lock.unlock();
      bool goOn = false;
      try {
        goOn = stages.handOver(j, j % window);
      } catch (...) {
        lock.lock();
        handing = false;
        throw;
      }
      lock.lock();
      ++handed;
      if (!goOn) stopped = true;
      changed.notify_all();
    }
    handing = false;
  }

  void stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    changed.notify_all();
  }

  const std::size_t count, window;
  const InOrderStages& stages;
  // Whether items pass in order before they are finished.
  const bool ordered;
  std::mutex mutex;
  std::condition_variable changed;
  // The item each slot holds that is done with make (finish), plus one.
  std::vector<std::size_t> made, finished;
  // Passed, waiting for a thread to finish them.
  std::deque<std::size_t> readyItems;
  std::size_t passed = 0, handed = 0;
  bool passing = false, handing = false, stopped = false;
};

}  // namespace

void forEachInOrder(WorkPool& pool, std::size_t count, std::size_t window, const InOrderStages& stages) {
  if (count == 0) return;
  // On one thread the items go one after the other, each through every stage.
  if (pool.threads() == 1) window = 1;
  Stages work(count, std::max<std::size_t>(window, 1), stages);
  pool.forEach(count, [&](std::size_t i) { work.item(i); });
}

}  // namespace dyadform
