#include "parallel/WorkPool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>

namespace dyadform {

namespace {

// The pool whose item this thread is running, so that a nested forEach runs inline
// instead of waiting for threads that wait for it.
thread_local const WorkPool* runningIn = nullptr;

}  // namespace

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::thread startQuietThread(std::function<void()> body) {
  // The signals sent to the process (Ctrl-C, kill) go to the thread that started the
  // pool, which blocks them while it commits an output: a worker taking one there would
  // act on it in the middle. Those a worker's own act raises (a write to a closed pipe, a
  // fault) stay its own. A thread inherits the mask it starts with.
  sigset_t sent, old;
  sigemptyset(&sent);
  for (int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXCPU})
    sigaddset(&sent, signal);
  pthread_sigmask(SIG_BLOCK, &sent, &old);
  struct Restore {
    sigset_t mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{old};
  return std::thread(std::move(body));
}

WorkPool::WorkPool(unsigned threads) : threads_(std::max(1u, threads)) {
  workers_.reserve(threads_ - 1);
  for (unsigned i = 1; i < threads_; ++i) workers_.push_back(startQuietThread([this] { workerLoop(); }));
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkPool::forEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  if (workers_.empty() || count == 1 || runningIn == this) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::lock_guard<std::mutex> turn(callers_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    running_ = 0;
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  runItems();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return next_ >= count_ && running_ == 0; });
  work_ = nullptr;
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    lock.unlock();
    std::rethrow_exception(failure);
  }
}

void WorkPool::forRanges(std::size_t total, std::size_t grain,
                         const std::function<void(std::size_t, std::size_t)>& work) {
  if (total == 0) return;
  grain = std::max<std::size_t>(1, grain);
  // Enough ranges to even out the threads' loads, never smaller than the grain.
  const std::size_t most = static_cast<std::size_t>(threads_) * 4;
  const std::size_t ranges = std::max<std::size_t>(1, std::min(most, (total + grain - 1) / grain));
  const std::size_t size = total / ranges, extra = total % ranges;
  forEach(ranges, [&](std::size_t r) {
    const std::size_t begin = r * size + std::min(r, extra);
    work(begin, begin + size + (r < extra ? 1 : 0));
  });
}

void WorkPool::runItems() {
  const WorkPool* outer = runningIn;
  runningIn = this;
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    const std::size_t item = next_++;
    ++running_;
    const std::function<void(std::size_t)>& work = *work_;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      work(item);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    --running_;
    if (thrown) {
      if (!failure_ || item < failedItem_) {
        failure_ = thrown;
        failedItem_ = item;
      }
      next_ = count_;  // the items not begun are skipped
    }
  }
  const bool last = running_ == 0;
  lock.unlock();
  runningIn = outer;
  if (last) done_.notify_all();
}

void WorkPool::workerLoop() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && work_ && next_ < count_); });
      if (stopping_) return;
      seen = generation_;
    }
    runItems();
  }
}

}  // namespace dyadform
