/*
 * Keeps the k best-ranked edges of each projected node in equal slices of one array, and answers
 * from them whether an edge stays. The finder offers an edge to both its ends; keeps() then
 * compares against the worst edge held at each, so the second walk must bring the same weights as
 * the first.
 */
#include "shape/TopEdges.h"

#include <algorithm>
#include <cmath>

namespace dyadform {

namespace {

// A node can meet at most nodes - 1 others, so K = 10 over 5 nodes gives slices of 4.
std::uint32_t effectiveK(std::size_t nodes, std::uint32_t k) {
  return std::uint32_t(std::min<std::size_t>(k, nodes == 0 ? 0 : nodes - 1));
}

}  // namespace

TopEdges::TopEdges(std::size_t nodes, std::uint32_t wanted)
    : k(effectiveK(nodes, wanted)), best(nodes * k), counts(nodes, 0) {}

std::size_t TopEdges::bytes(std::size_t nodes, std::uint32_t wanted) {
  return nodes * effectiveK(nodes, wanted) * sizeof(Ranked) + nodes * sizeof(std::uint32_t);
}

bool TopEdges::before(const Ranked& a, const Ranked& b) {
  // nan compares false with every number, so it is settled before the weights; otherwise the heap
  // would lack a consistent order.
  const bool aNumber = !std::isnan(a.weight), bNumber = !std::isnan(b.weight);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && a.weight != b.weight) return a.weight > b.weight;
  return a.other < b.other;
}

void TopEdges::offer(std::uint32_t node, const Ranked& edge) {
  Ranked* heap = best.data() + std::size_t(node) * k;
  std::uint32_t& count = counts[node];
  if (count < k) {
    heap[count++] = edge;
    std::push_heap(heap, heap + count, before);
  } else if (k > 0 && before(edge, heap[0])) {
    // The front, the worst edge held, moves to slot k - 1 and is overwritten there.
    std::pop_heap(heap, heap + k, before);
    heap[k - 1] = edge;
    std::push_heap(heap, heap + k, before);
  }
}

bool TopEdges::amongBest(std::uint32_t node, const Ranked& edge) const {
  // A heap that is not full has turned no edge away.
  if (counts[node] < k) return true;
  // The last of the best, or one before it.
  const Ranked& last = best[std::size_t(node) * k];
  return k > 0 && !before(last, edge);
}

bool TopEdges::keeps(std::uint32_t u, std::uint32_t v, double weight) const {
  return amongBest(u, {weight, v}) || amongBest(v, {weight, u});
}

void TopEdges::Finder::edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) {
  edges.offer(u, {weight, v});
  edges.offer(v, {weight, u});
}

}  // namespace dyadform
