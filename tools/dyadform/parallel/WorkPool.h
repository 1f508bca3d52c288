// The threads a run spreads its work over: the reading, the typing, the building, the
// projection and the writing all share one pool, made once for the run with the number
// of threads asked (--threads; by default the cores the process may use).
//
// A pool of one thread starts no thread: every item runs on the caller, in order, which
// is the sequential path. Whatever the threads, a step that uses the pool gives the same
// result: the work is cut into items whose results are joined in the items' order.
#ifndef DYADFORM_WORKPOOL_H
#define DYADFORM_WORKPOOL_H

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dyadform {

// The cores this process may run on (its affinity mask), at least 1.
unsigned usableCores();

// Starts `body` on a thread of its own that leaves the signals sent to the process (Ctrl-C,
// kill) to the threads that take them now, as the pool's workers do.
std::thread startQuietThread(std::function<void()> body);

class WorkPool {
 public:
  // threads ≥ 1 (0 is taken as 1); the caller is one of them, so threads - 1 are started.
  explicit WorkPool(unsigned threads = 1);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  unsigned threads() const { return threads_; }

  // Calls work(i) for every i in [0, count), on the pool's threads and the caller's, and
  // returns once every call has returned. When calls throw, the items not yet begun are
  // skipped and the exception of the lowest item that threw is rethrown here. A call
  // made from within an item (a nested forEach) runs its items on that thread, in order.
  // One forEach at a time: callers on other threads wait their turn.
  void forEach(std::size_t count, const std::function<void(std::size_t)>& work);

  // Items of about `grain` each over [0, total): calls work(begin, end) for consecutive
  // ranges covering it, at most a few per thread. Ranges are the same for a given total,
  // grain and thread count.
  void forRanges(std::size_t total, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& work);

 private:
  void workerLoop();
  void runItems();

  unsigned threads_;
  std::vector<std::thread> workers_;
  std::mutex callers_;  // one forEach at a time

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stopping_ = false;
  std::size_t generation_ = 0;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::size_t count_ = 0, next_ = 0, running_ = 0;
  std::size_t failedItem_ = 0;
  std::exception_ptr failure_;
};

}  // namespace dyadform

#endif
