#include "Teardown.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace dyadform::python {

namespace {

struct Freeing {
  std::mutex mutex;
  std::condition_variable handed, idle;
  std::deque<std::shared_ptr<const void>> pending;
  bool busy = false;
  bool started = false;
  bool exiting = false;
};

// Never deleted: the thread may outlive every caller, up to the process's end. A forked
// child makes its own; the parent's, copied locked or busy perhaps, is kept reachable
// and left alone.
Freeing* state = nullptr;
Freeing* forsaken = nullptr;

void afterForkInChild() {
  forsaken = state;
  state = new Freeing;
}

Freeing& freeing() {
  static std::once_flag once;
  std::call_once(once, [] {
    state = new Freeing;
    ::pthread_atfork(nullptr, nullptr, afterForkInChild);
  });
  return *state;
}

void freeingLoop(Freeing* s) {
  std::unique_lock<std::mutex> lock(s->mutex);
  for (;;) {
    s->handed.wait(lock, [s] { return !s->pending.empty(); });
    std::shared_ptr<const void> garbage = std::move(s->pending.front());
    s->pending.pop_front();
    s->busy = true;
    lock.unlock();
    garbage.reset();
    lock.lock();
    s->busy = false;
    if (s->pending.empty()) s->idle.notify_all();
  }
}

}  // namespace

void freeLater(std::shared_ptr<const void> garbage) {
  Freeing& s = freeing();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.exiting) {
      if (!s.started) {
        // Without a thread (none can be made) the caller frees it, as it always did.
        try {
          std::thread(freeingLoop, &s).detach();
          s.started = true;
        } catch (const std::system_error&) {
        }
      }
      if (s.started) {
        s.pending.push_back(std::move(garbage));
        s.handed.notify_one();
        return;
      }
    }
  }
  garbage.reset();
}

void waitForFreeing() {
  Freeing& s = freeing();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.idle.wait(lock, [&s] { return s.pending.empty() && !s.busy; });
}

void finishFreeing() {
  waitForFreeing();
  Freeing& s = freeing();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.exiting = true;
}

}  // namespace dyadform::python
