// Items of work done on a pool in stages, some of which must go in the items' order (the
// numbering of what they made, the writing of it), without waiting for the slowest item
// of a batch before the next batch starts: each item goes through
//   make(i, slot)      on any thread, several items at once;
//   pass(i, slot)      in the items' order, one at a time, once make(i) is done;
//   finish(i, slot)    on any thread, once pass(i) is done;
//   handOver(i, slot)  in the items' order, one at a time, once finish(i) is done;
// and at most `window` items are between their make and their hand-over, each in a slot
// of its own (i % window), so that what they hold is bounded. The ordered stages run on
// whichever thread finds them due; a pass may run beside the hand-over of an item
// before it. A handOver() that answers false ends the work there:
// no item is made after it and none handed over. When a stage throws, the work ends too
// and forEachInOrder rethrows it.
#ifndef DYADFORM_INORDER_H
#define DYADFORM_INORDER_H

#include "parallel/WorkPool.h"

#include <cstddef>
#include <functional>

namespace dyadform {

struct InOrderStages {
  std::function<void(std::size_t, std::size_t)> make;
  // Optional.
  std::function<void(std::size_t, std::size_t)> pass;
  std::function<void(std::size_t, std::size_t)> finish;
  std::function<bool(std::size_t, std::size_t)> handOver;
};

void forEachInOrder(WorkPool& pool, std::size_t count, std::size_t window, const InOrderStages& stages);

}  // namespace dyadform

#endif
