/*
 * Turns a two-part graph into edges between the nodes of one part, joining two that share a
 * neighbour in the other. Projection holds the adjacency of both sides as offset arrays;
 * ProjectionWalk goes from a node u to its neighbours and on to their later nodes v, counts in an
 * accumulator, and hands the edges to a visitor as they are found. Top-k and backbone selection
 * are filters set between walk and visitor. A run is serial or split into node ranges on a pool;
 * both end in runWith, which has to leave its accumulator zeroed for the next node or range.
 * GraphProjection ties these together.
 */
#include "shape/Projection.h"

#include "model/ValueColumn.h"
#include "parallel/InOrder.h"
#include "shape/FieldNames.h"
#include "shape/TopEdges.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace dyadform {

// Needs `part` to be 0 or 1 and every edge to join one node of each part, in either direction. The
// neighbours of projected node i end up at offsets[i] up to offsets[i + 1], in the order their
// edges came. A null `edgeValues` leaves both value arrays empty.
Projection::Projection(const std::vector<unsigned char>& nodeParts, const std::vector<std::uint32_t>& sources,
                       const std::vector<std::uint32_t>& targets, unsigned char part, const ValueColumn* edgeValues) {
  // Each node's index within its own part.
  std::vector<std::uint32_t> local(nodeParts.size());
  std::uint32_t counts[2] = {0, 0};
  // Nodes are met in increasing order, so `projected` is sorted and local[projected[i]] is i.
  // holdOrderedNeighbours relies on that order.
  for (std::size_t n = 0; n < nodeParts.size(); ++n) {
    local[n] = counts[nodeParts[n]]++;
    if (nodeParts[n] == part) projected.push_back(std::uint32_t(n));
  }
  std::size_t np = counts[part], no = counts[1 - part];

  // Projected side, parallel edges included at first.
  offsets.assign(np + 1, 0);
  // Degrees are counted one place further on, so that the running sum turns them into row starts:
  // degrees 2, 0, 3 give offsets 0, 2, 2, 5.
  for (std::size_t e = 0; e < sources.size(); ++e) {
    std::uint32_t p = nodeParts[sources[e]] == part ? sources[e] : targets[e];
    ++offsets[local[p] + 1];
  }
  for (std::size_t i = 0; i < np; ++i) offsets[i + 1] += offsets[i];
  neighbours.resize(sources.size());
  // A value that is none (missing, or nan) is nan.
  auto valueOf = [edgeValues](std::size_t e) {
    // Integers become doubles here, so those beyond 2^53 in size may be rounded.
    if (!edgeValues->has(e)) return std::nan("");
    return edgeValues->type() == ColumnType::INTEGER ? double(edgeValues->integer(e)) : edgeValues->real(e);
  };
  if (edgeValues != nullptr) values.resize(sources.size());
  {
    std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
    // `fill` is a copy of the row starts that moves on as rows fill, which leaves `offsets`
    // intact. The value has to be written before the neighbour, because the neighbour's line
    // advances the slot.
    for (std::size_t e = 0; e < sources.size(); ++e) {
      bool sourceProjected = nodeParts[sources[e]] == part;
      std::uint32_t p = sourceProjected ? sources[e] : targets[e];
      std::uint32_t o = sourceProjected ? targets[e] : sources[e];
      if (edgeValues != nullptr) values[fill[local[p]]] = valueOf(e);
      neighbours[fill[local[p]]++] = local[o];
    }
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity;
  // this lowers the peak before the next arrays are made.
  std::vector<std::uint32_t>().swap(local);

  // Fold parallel edges: a mark per other-part node says which projected node saw it last
  // (and, with values, where it keeps their sum).
  std::vector<std::uint32_t> seenBy(no, UINT32_MAX);
  std::vector<std::size_t> keptAt(edgeValues != nullptr ? no : 0);
  std::size_t kept = 0;
  // Compacts in place: `kept` never passes k, so no unread entry is overwritten, and a row's old
  // bounds are read before its start is replaced. Rows [3, 3, 1] and [3] become [3, 1] and [3],
  // with offsets 0, 2, 3. Marking with i spares a reset of `seenBy` between rows.
  for (std::size_t i = 0; i < np; ++i) {
    std::size_t begin = offsets[i], end = offsets[i + 1];
    offsets[i] = kept;
    for (std::size_t k = begin; k < end; ++k) {
      std::uint32_t w = neighbours[k];
      if (seenBy[w] == i) {
        if (edgeValues != nullptr && !std::isnan(values[k])) {
          // A nan sum means no value so far, so the first real value replaces it rather than being
          // added to it: nan, 2, 3 gives 5, and only parallel edges that are all nan stay nan.
          double& sum = values[keptAt[w]];
          sum = std::isnan(sum) ? values[k] : sum + values[k];
        }
        continue;
      }
      seenBy[w] = std::uint32_t(i);
      if (edgeValues != nullptr) {
        keptAt[w] = kept;
        values[kept] = values[k];
      }
      neighbours[kept++] = w;
    }
  }
  offsets[np] = kept;
  neighbours.resize(kept);
  neighbours.shrink_to_fit();
  values.resize(edgeValues != nullptr ? kept : 0);
  values.shrink_to_fit();
  std::vector<std::uint32_t>().swap(seenBy);
  std::vector<std::size_t>().swap(keptAt);

  // The other side, filled in increasing order of the projected node.
  otherOffsets.assign(no + 1, 0);
  for (std::uint32_t w : neighbours) ++otherOffsets[w + 1];
  for (std::size_t w = 0; w < no; ++w) otherOffsets[w + 1] += otherOffsets[w];
  otherNeighbours.resize(kept);
  if (edgeValues != nullptr) otherValues.resize(kept);
  std::vector<std::size_t> fill(otherOffsets.begin(), otherOffsets.end() - 1);
  // Taking i in increasing order leaves each row of otherNeighbours sorted without a sort. The
  // binary search in runWith and the costs in rangeStarts depend on this. otherValues stays
  // parallel to otherNeighbours, entry for entry.
  for (std::size_t i = 0; i < np; ++i) {
    for (std::size_t k = offsets[i]; k < offsets[i + 1]; ++k) {
      if (edgeValues != nullptr) otherValues[fill[neighbours[k]]] = values[k];
      otherNeighbours[fill[neighbours[k]]++] = std::uint32_t(i);
    }
  }
}

// Has to run before appendSharedTexts, which reads both arrays built here. The sorting is done on
// a copy, since reordering `neighbours` itself would break its pairing with `values`.
void Projection::holdOrderedNeighbours() {
  // The nodes of the two-part graph that are not projected, in order.
  otherNodes.clear();
  otherNodes.reserve(otherPartSize());
  std::size_t next = 0;
  // Steps through the graph's numbering beside the sorted `projected` and keeps what is not in it:
  // projected nodes 0, 2, 3 of five leave 1 and 4. So otherNodes maps an index within the other
  // part back to a graph node.
  for (std::uint32_t n = 0; otherNodes.size() < otherPartSize(); ++n) {
    if (next < projected.size() && projected[next] == n) {
      ++next;
    } else {
      otherNodes.push_back(n);
    }
  }
  orderedNeighbours = neighbours;
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
    std::sort(orderedNeighbours.begin() + std::ptrdiff_t(offsets[i]),
              orderedNeighbours.begin() + std::ptrdiff_t(offsets[i + 1]));
}

// Merges two sorted rows, so the shared nodes come out in graph order. Rows [1, 4, 7] and [4, 7,
// 9] with limit 1 give only the text of 4; a limit of 0 appends nothing. Folding has removed
// repeats, so a shared node is listed once however many parallel edges it had.
void Projection::appendSharedTexts(std::uint32_t u, std::uint32_t v, std::uint32_t limit,
                                   const std::vector<std::string>& nodeTexts, std::string& out) const {
  const std::uint32_t* a = orderedNeighbours.data() + offsets[u];
  const std::uint32_t* aEnd = orderedNeighbours.data() + offsets[u + 1];
  const std::uint32_t* b = orderedNeighbours.data() + offsets[v];
  const std::uint32_t* bEnd = orderedNeighbours.data() + offsets[v + 1];
  std::uint32_t listed = 0;
  while (listed < limit && a < aEnd && b < bEnd) {
    if (*a < *b) {
      ++a;
    } else if (*b < *a) {
      ++b;
    } else {
      // The separator hangs on the number listed, not on `out` being empty, so `out` may already
      // hold other text and an empty node text still takes its place in the list.
      if (listed++ != 0) out += LIST_SEPARATOR;
      out += nodeTexts[otherNodes[*a]];
      ++a;
      ++b;
    }
  }
}

// Guards the constructor's reading of values, which takes any column that is not INTEGER as real
// numbers. Weights that read no values pass whatever the edge column holds.
bool checkProjectionValues(const TwoPartGraph& graph, ProjectionWeight weight, std::string& message) {
  if (!weightReadsValues(weight)) return true;
  const ValueColumn& value = graph.edgeValue;
  const std::string wanted = std::string("--weight ") + projectionWeightName(weight) + " combines the edges' values";
  // The framework's stand-in when the table has no edge column holds no value of it.
  if (value.name == "viewMetric") {
    message = wanted + ", and the table gives none; name a column of numbers with --edge";
    return false;
  }
  if (value.type() == ColumnType::INTEGER || value.type() == ColumnType::DOUBLE) return true;
  message = wanted + ", but the edge column \"" + value.name + "\" holds " + columnTypeName(value.type()) +
            " values; name a column of numbers with --edge";
  if (value.type() == ColumnType::STRING)
    message += ", or read this one as numbers with --type " + value.name + "=double";
  return false;
}

// Other-part degrees 3 and 2 give 9 + 4 = 13. The walk itself takes only the later nodes of each
// row, 3 + 1 = 4 steps here, so this bounds its inner steps from above.
std::uint64_t Projection::walkLength() const {
  std::uint64_t total = 0;
  for (std::size_t w = 0; w + 1 < otherOffsets.size(); ++w) {
    std::uint64_t d = otherOffsets[w + 1] - otherOffsets[w];
    total += d * d;
  }
  return total;
}

// Counts capacities rather than sizes, as that is what the vectors occupy. One accumulator is
// included, as a serial run makes; runRanges makes one for each walk going on at the same time.
std::size_t Projection::workingBytes(const Weighting& weighting) const {
  std::size_t np = projected.size();
  std::size_t bytes = projected.capacity() * sizeof(std::uint32_t) + offsets.capacity() * sizeof(std::size_t) +
                      neighbours.capacity() * sizeof(std::uint32_t) + otherOffsets.capacity() * sizeof(std::size_t) +
                      otherNeighbours.capacity() * sizeof(std::uint32_t) +
                      (otherNodes.capacity() + orderedNeighbours.capacity()) * sizeof(std::uint32_t) +
                      (values.capacity() + otherValues.capacity()) * sizeof(double);
  // The count accumulator and the touched list, then what the weight needs.
  bytes += np * 2 * sizeof(std::uint32_t) + weighting.workingBytes(np, otherPartSize());
  return bytes + (weighting.topK ? TopEdges::bytes(np, *weighting.topK) : 0);
}

namespace {

// A u whose touched entries reach 1 / DENSE_SCAN_RATIO of the nodes after it reads
// them in order from the accumulator instead of sorting them (a sort costs some log2(t)
// steps an entry, a scan one cheap sequential step a node).
constexpr std::size_t DENSE_SCAN_RATIO = 8;

}  // namespace

void Projection::run(const Weighting& weighting, ProjectedEdgeVisitor& visitor) const {
  ProjectionWalk(*this, weighting).run(visitor);
}

ProjectionWalk::ProjectionWalk(const Projection& adjacency, const Weighting& chosen)
    : projection(adjacency), weighting(chosen) {
  // Sets the flags that size an Accumulator, so this comes before any is made. What a shared
  // neighbour adds depends on its degree alone for weights that sum without reading values, so it
  // is worked out once per node here and merely added in the inner loop.
  withWeight(weighting.weight, [&](auto w) {
    using W = decltype(w);
    countingTerms = ReadsValues<W>::value;
    summing = W::SUMS || countingTerms;
    if (!W::SUMS) return;
    neighbourValues.resize(projection.otherPartSize());
    for (std::uint32_t x = 0; x < neighbourValues.size(); ++x)
      neighbourValues[x] = W::prepare(projection.otherDegree(x));
  });
}

// One entry per projected node, all zero at the start. runWith restores the zeros after each u,
// which is why one accumulator can serve many ranges and both walks of a top-k run. Arrays the
// weight does not use stay empty.
ProjectionWalk::Accumulator::Accumulator(const ProjectionWalk& walk)
    : shared(walk.projection.nodes().size(), 0),
      sums(walk.summing ? shared.size() : 0, 0.0),
      terms(walk.countingTerms ? shared.size() : 0, 0) {}

void ProjectionWalk::run(std::uint32_t first, std::uint32_t last, Accumulator& accumulator,
                         ProjectedEdgeVisitor& visitor) const {
  // The weight is resolved once per range, so the inner loops of runWith are compiled for it and
  // do not test it at each step.
  withWeight(weighting.weight, [&](auto w) { runWith<decltype(w)>(first, last, accumulator, visitor); });
}

void ProjectionWalk::run(ProjectedEdgeVisitor& visitor) const {
  Accumulator accumulator(*this);
  const std::uint32_t nodes = std::uint32_t(projection.nodes().size());
  if (!weighting.topK) {
    run(0, nodes, accumulator, visitor);
    return;
  }
  // Once to rank each node's edges, once to hand on those that stay.
  TopEdges top(nodes, *weighting.topK);
  run(0, nodes, accumulator, top.findBest());
  TopEdgesFilter kept(top, visitor);
  run(0, nodes, accumulator, kept);
}

namespace {

// The range visitor whose slots hand their edges through a filter (TopEdgesFilter,
// BackboneFilter) to the slots of `next`.
template <typename Filter, typename Kept>
class FilteredRanges : public RangeVisitor {
 public:
  // Each slot has a filter of its own, bound to the same slot of the target, so walks filling
  // different slots share only `kept`. The target is held by reference and must outlive this
  // object.
  FilteredRanges(const Kept& kept, RangeVisitor& to) : next(to) {
    for (std::size_t s = 0; s < next.slots(); ++s) filters.push_back(std::make_unique<Filter>(kept, next.slot(s)));
  }
  std::size_t slots() const override { return filters.size(); }
  ProjectedEdgeVisitor& slot(std::size_t s) override { return *filters[s]; }
  void walked(std::size_t s) override { next.walked(s); }
  void counted(std::size_t s) override { next.counted(s); }
  void ready(std::size_t s) override { next.ready(s); }
  bool handOver(std::size_t s) override { return next.handOver(s); }

 private:
  RangeVisitor& next;
  std::vector<std::unique_ptr<Filter>> filters;
};

// --top-k's first walk over ranges: each range's edges kept, then ranked one range at a
// time (in order, though the ranking does not depend on it).
class RankingRanges : public RangeVisitor {
 public:
  RankingRanges(TopEdges& top, std::size_t count) : ranking(top.findBest()), lists(count) {}
  std::size_t slots() const override { return lists.size(); }
  ProjectedEdgeVisitor& slot(std::size_t s) override { return lists[s]; }
  // The slots fill separate lists while ranges are walked; the one shared ranking visitor is
  // touched only here. Clearing the list matters because the slot is used again for a later range,
  // whose edges would otherwise be ranked together with these. The shared count is not kept, so 0
  // is passed.
  void counted(std::size_t s) override {
    for (const Met& edge : lists[s].edges) ranking.edge(edge.u, edge.v, 0, edge.weight);
    lists[s].edges.clear();
  }
  bool handOver(std::size_t) override { return true; }

 private:
  struct Met {
    std::uint32_t u, v;
    double weight;
  };
  struct Edges : ProjectedEdgeVisitor {
    void edge(std::uint32_t u, std::uint32_t v, std::uint32_t, double weight) override {
      edges.push_back({u, v, weight});
    }
    std::vector<Met> edges;
  };
  ProjectedEdgeVisitor& ranking;
  std::vector<Edges> lists;
};

// Ranges a thread, so that uneven ones even out.
constexpr std::size_t RANGES_A_THREAD = 16;

}  // namespace

// Cuts the nodes into consecutive ranges of similar cost; range r runs from starts[r] up to
// starts[r + 1]. With no nodes the result is {0, 0}, a single empty range.
std::vector<std::uint32_t> ProjectionWalk::rangeStarts(std::size_t wanted, std::uint64_t least,
                                                       std::uint64_t most) const {
  const Projection& p = projection;
  const std::size_t np = p.projected.size();
  // What u costs: the neighbours after u of each of its neighbours, and one for u itself.
  std::vector<std::uint64_t> cost(np, 1);
  for (std::size_t w = 0; w < p.otherPartSize(); ++w) {
    const std::size_t begin = p.otherOffsets[w], end = p.otherOffsets[w + 1];
    // Mirrors the inner loop of runWith: a row [0, 2, 5] adds 2 to node 0, 1 to node 2 and nothing
    // to node 5.
    for (std::size_t k = begin; k < end; ++k) cost[p.otherNeighbours[k]] += end - k - 1;
  }
  std::uint64_t total = 0;
  for (std::uint64_t c : cost) total += c;
  // `most` wins over `least` if they conflict, and the floor of 1 keeps an empty range from being
  // cut at node 0. With total 1000, 16 wanted, least 10 and most 50, the share of 62 becomes 50.
  const std::uint64_t target =
      std::max<std::uint64_t>(1, std::min(most, std::max(least, total / std::max<std::size_t>(wanted, 1))));
  std::vector<std::uint32_t> starts{0};
  std::uint64_t sum = 0;
  for (std::size_t u = 0; u < np; ++u) {
    // A range closes once it has reached the target, so a costly node is not split and may
    // overshoot it. Costs 1, 4, 2, 3 with target 4 give starts 0, 2, 4.
    if (sum >= target) {
      starts.push_back(std::uint32_t(u));
      sum = 0;
    }
    sum += cost[u];
  }
  starts.push_back(std::uint32_t(np));
  return starts;
}

void ProjectionWalk::runRanges(WorkPool& pool, const std::vector<std::uint32_t>& starts, RangeVisitor& visitor) const {
  // An accumulator for each thread at work, taken for a range and given back after it.
  std::mutex spareLock;
  // The lock covers only taking and returning an accumulator, not the walk, so threads do not wait
  // on one another's ranges. Reuse avoids allocating and zeroing arrays of one entry per node for
  // each range.
  std::vector<std::unique_ptr<Accumulator>> spare;
  InOrderStages stages;
  stages.make = [&](std::size_t r, std::size_t s) {
    std::unique_ptr<Accumulator> accumulator;
    {
      std::lock_guard<std::mutex> lock(spareLock);
      if (!spare.empty()) {
        accumulator = std::move(spare.back());
        spare.pop_back();
      }
    }
    if (!accumulator) accumulator = std::make_unique<Accumulator>(*this);
    run(starts[r], starts[r + 1], *accumulator, visitor.slot(s));
    {
      std::lock_guard<std::mutex> lock(spareLock);
      spare.push_back(std::move(accumulator));
    }
    visitor.walked(s);
  };
  stages.pass = [&](std::size_t, std::size_t s) { visitor.counted(s); };
  stages.finish = [&](std::size_t, std::size_t s) { visitor.ready(s); };
  stages.handOver = [&](std::size_t, std::size_t s) { return visitor.handOver(s); };
  forEachInOrder(pool, starts.size() - 1, std::max<std::size_t>(visitor.slots(), 1), stages);
}

void ProjectionWalk::run(WorkPool& pool, RangeVisitor& visitor) const {
  const std::vector<std::uint32_t> starts =
      rangeStarts(std::size_t(pool.threads()) * RANGES_A_THREAD, leastRangeCost, mostRangeCost);
  if (!weighting.topK) return runRanges(pool, starts, visitor);
  // Both walks use the same starts. The inner block frees the gathered edge lists before the
  // second walk, which begins only when the ranking of all ranges is complete.
  TopEdges top(projection.nodes().size(), *weighting.topK);
  {
    RankingRanges ranking(top, visitor.slots());
    runRanges(pool, starts, ranking);
  }
  FilteredRanges<TopEdgesFilter, TopEdges> kept(top, visitor);
  runRanges(pool, starts, kept);
}

// For each u, shared[v] counts the neighbours that u and v have in common. If u = 0 has neighbours
// with rows [0, 2, 3] and [0, 3], then shared[2] is 1 and shared[3] is 2, giving edges (0, 2) and
// (0, 3). A pair is met only from its lower node, so it is handed on at most once, and ranges need
// nothing from each other.
template <typename W>
void ProjectionWalk::runWith(std::uint32_t first, std::uint32_t last, Accumulator& accumulator,
                             ProjectedEdgeVisitor& visitor) const {
  const Projection& p = projection;
  const std::size_t np = p.projected.size();
  std::vector<std::uint32_t>& shared = accumulator.shared;
  std::vector<std::uint32_t>& touched = accumulator.touched;
  std::vector<double>& sums = accumulator.sums;
  std::vector<std::uint32_t>& terms = accumulator.terms;
  const KeepRule keep = weighting.keep;
  for (std::uint32_t u = first; u < last; ++u) {
    for (std::size_t k = p.offsets[u]; k < p.offsets[u + 1]; ++k) {
      std::uint32_t w = p.neighbours[k];
      const std::uint32_t* begin = p.otherNeighbours.data() + p.otherOffsets[w];
      const std::uint32_t* end = p.otherNeighbours.data() + p.otherOffsets[w + 1];
      // Each list is in increasing order: only the nodes after u make new edges.
      const std::uint32_t* after = std::upper_bound(begin, end, u);
      // This test comes before W::SUMS because the constructor treats reading values as summing
      // too; such a weight needs the values of both edges, not the prepared one.
      if constexpr (ReadsValues<W>::value) {
        // A term of the two pairs' values, when both have one.
        const double a = p.values[k];
        const double* b = p.otherValues.data() + (after - p.otherNeighbours.data());
        for (const std::uint32_t* q = after; q < end; ++q, ++b) {
          std::uint32_t v = *q;
          // The first count puts v on the list, so `touched` holds each v with a nonzero count
          // exactly once. The neighbour counts as shared even when a value is missing and no term
          // is added.
          if (shared[v]++ == 0) touched.push_back(v);
          if (!std::isnan(a) && !std::isnan(*b)) {
            sums[v] += W::term(a, *b);
            ++terms[v];
          }
        }
      } else if constexpr (W::SUMS) {
        const double add = neighbourValues[w];
        for (const std::uint32_t* q = after; q < end; ++q) {
          std::uint32_t v = *q;
          if (shared[v]++ == 0) touched.push_back(v);
          sums[v] += add;
        }
      } else {
        for (const std::uint32_t* q = after; q < end; ++q) {
          std::uint32_t v = *q;
          if (shared[v]++ == 0) touched.push_back(v);
        }
      }
    }
    const std::uint32_t du = p.degree(u);
    // Zeroes v's entries whether or not the edge is kept; anything left behind would leak into the
    // next u. A pair with shared neighbours but no usable term gets a nan sum, which tells it from
    // a real sum of 0.
    auto hand = [&](std::uint32_t v) {
      const std::uint32_t c = shared[v];
      double sum = 0.0;
      if constexpr (ReadsValues<W>::value) {
        sum = terms[v] != 0 ? sums[v] : std::nan("");
        sums[v] = 0.0;
        terms[v] = 0;
      } else if constexpr (W::SUMS) {
        sum = sums[v];
        sums[v] = 0.0;
      }
      shared[v] = 0;
      const double value = W::weight(c, sum, du, p.degree(v));
      if (keep.keeps(value)) visitor.edge(u, v, c, value);
    };
    // The edges go out in increasing v: by sorting the touched entries, or, when they
    // are a good share of the nodes after u (a dense projection), by reading the
    // accumulator in order, which costs less than the sort.
    std::size_t after = np - u - 1;
    // With 1000 nodes after u, 125 touched entries are enough for the scan and 124 are sorted. For
    // the last u both sides are 0 and the scan has nothing to read.
    if (touched.size() * DENSE_SCAN_RATIO >= after) {
      for (std::uint32_t v = u + 1; v < np; ++v)
        if (shared[v] != 0) hand(v);
    } else {
      std::sort(touched.begin(), touched.end());
      for (std::uint32_t v : touched) hand(v);
    }
    touched.clear();
    // Asked between nodes, not between edges: the edges of u have all gone out and the accumulator
    // is zero again by now.
    if (visitor.stopped()) return;
  }
}

GraphProjection::GraphProjection(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                                 const std::optional<BackboneRequest>& significance,
                                 std::optional<std::uint32_t> sharedListed, WorkPool* pool,
                                 const std::function<bool()>& stopped)
    : twoParts(source),
      projection(source.nodeParts, source.sources, source.targets, part,
                 weighting.readsValues() ? &source.edgeValue : nullptr),
      walker(projection, weighting) {
  // The backbone takes the finished adjacency, so it is built in the body, after the members it
  // needs.
  if (significance) backbone.emplace(projection, weighting, *significance, pool, stopped);
  describeProjection(source, part, weighting, significance, sharedListed, projection.nodes(), projected);
  if (sharedListed) projection.holdOrderedNeighbours();
  // The description holds pointers to the source graph, to this object's node list and to this
  // object itself, so it can be used only while both live.
  projected.edges = this;
}

// Fills in everything but the edges. `nodes` lists graph nodes in projected order, so selecting by
// it renumbers an attribute's values to match the projected nodes.
void describeProjection(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                        const std::optional<BackboneRequest>& backbone, std::optional<std::uint32_t> sharedListed,
                        const std::vector<std::uint32_t>& nodes, ProjectedGraph& projected) {
  if (backbone) projected.backbone = backbone->model;
  projected.part = part;
  projected.name = source.name + " projected on " + source.partNames[part];
  projected.source = &source;
  projected.nodes = &nodes;
  projected.weight = weighting.weight;
  projected.weightType = weighting.valueType();
  projected.weightMayBeMissing = weighting.readsValues();
  projected.sharedListed = sharedListed;
  for (const ValueColumn& all : source.nodeAttributes) {
    ValueColumn chosen = all.select(nodes);
    // An attribute of the other part's nodes only has no value here at all.
    bool any = chosen.present.empty();
    for (unsigned char p : chosen.present) any = any || p != 0;
    if (any) projected.nodeAttributes.push_back(std::move(chosen));
  }
}

// The backbone filter sits behind the walker's own selection, so it sees just the edges that pass
// the keep rule and top-k. walkRanges keeps the same order of filters.
void GraphProjection::walk(ProjectedEdgeVisitor& visitor) const {
  if (!backbone) return walker.run(visitor);
  BackboneFilter filter(*backbone, visitor);
  walker.run(filter);
}

void GraphProjection::walkRanges(WorkPool& pool, RangeVisitor& visitor) const {
  if (!backbone) return walker.run(pool, visitor);
  FilteredRanges<BackboneFilter, Backbone> filter(*backbone, visitor);
  walker.run(pool, filter);
}

// u and v are projected indices. Needs a `sharedListed` at construction, since the ordered rows
// are built only then.
void GraphProjection::appendShared(std::uint32_t u, std::uint32_t v, std::uint32_t limit, std::string& out) const {
  projection.appendSharedTexts(u, v, limit, twoParts.nodeTexts, out);
}

namespace {

// Rounds up, so a size is not understated: 10240 bytes read "10 KiB" and 10241 read "11 KiB".
// Changing unit at ten keeps at least two digits.
std::string bytesText(std::size_t bytes) {
  constexpr std::size_t KIB = 1024, MIB = KIB * KIB;
  if (bytes < 10 * KIB) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * MIB) return std::to_string((bytes + KIB - 1) / KIB) + " KiB";
  return std::to_string((bytes + MIB - 1) / MIB) + " MiB";
}

}  // namespace

std::string projectionEstimate(const TwoPartGraph& source, unsigned char part, const Weighting& weighting,
                               std::uint64_t edges) {
  const ProjectionWeight weight = weighting.weight;
  const std::optional<double> minWeight = weighting.keep.minWeight;
  // Builds the real adjacency, with values only if the weight reads them, because workingBytes and
  // walkLength measure actual arrays. No edges are walked; their number comes from the caller.
  Projection projection(source.nodeParts, source.sources, source.targets, part,
                        weighting.readsValues() ? &source.edgeValue : nullptr);
  std::size_t nodes = projection.nodes().size();
  std::string text = "projection on " + source.partNames[part] + ": " + std::to_string(nodes) +
                     (nodes == 1 ? " node, " : " nodes, ") + std::to_string(edges) +
                     (edges == 1 ? " edge (" : " edges (") + projectionWeightName(weight);
  if (minWeight) {
    std::string threshold;
    appendDoubleText(threshold, *minWeight);
    text += " at least " + threshold;
  }
  if (weighting.topK) text += ", the top " + std::to_string(*weighting.topK) + " of each node";
  // What the run has held so far (the table, the framework's graph, the result) is the
  // floor of what the projection's run needs: its own memory comes on top.
  struct rusage usage;
  std::string sofar;
  // ru_maxrss is the peak resident size, in kilobytes on Linux. If the call fails, the phrase is
  // left out and the sentence still reads on.
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    sofar = "the run has held " + bytesText(std::size_t(usage.ru_maxrss) * 1024) + " at most so far; ";
  text += "); memory needed: " + bytesText(projection.workingBytes(weighting)) + " beside the two-part graph (" +
          sofar +
          "the edges are written as they are found); the walk's length, the sum of the other part's squared "
          "degrees, is " +
          std::to_string(projection.walkLength());
  return text;
}

}  // namespace dyadform
