/*
 * Projects a two-part graph so that a shared neighbour counts for a pair only when both ends have
 * records with it less than a given time apart. The constructor sorts the timed records twice, by
 * projected node and by node of the other part, each with its own start offsets. walk() takes the
 * records of each node u from the first order and looks up the close ones of the same neighbour in
 * the second. Times are held either as whole numbers or as doubles, and one template serves both.
 * fits() must have accepted the length before the constructor is given it.
 */
#include "shape/WithinProjection.h"

#include "shape/Projection.h"

#include <algorithm>
#include <cmath>

namespace dyadform {

namespace {

// Whether b - a >= delta, without the overflow of whole numbers far apart.
// (The difference of two 64-bit numbers b >= a is exact in unsigned 64 bits; delta > 0.)
bool atLeastApart(std::int64_t a, std::int64_t b, std::int64_t delta) {
  // b >= a is tested first because the unsigned difference would wrap: 3 - 5 would come out huge.
  // For a = -9e18 and b = 9e18 the difference 1.8e19 overflows a signed number but fits an
  // unsigned one.
  return b >= a && std::uint64_t(b) - std::uint64_t(a) >= std::uint64_t(delta);
}
// With delta above 0, a b before a gives a negative difference and fails without a test of its
// own.
bool atLeastApart(double a, double b, double delta) { return b - a >= delta; }

}  // namespace

bool WithinProjection::fits(const TimeColumn& times, const Duration& within, std::string& message) {
  if (times.calendar() && within.bare) {
    message =
        "the times are " + std::string(timeFormName(times.form)) + ": give --within with a unit, such as 7d or 12h";
    return false;
  }
  // A single delta is compared with all time differences, so a length that depends on the calendar
  // cannot be used.
  if (times.calendar() && within.months != 0) {
    message = "--within takes a fixed length, up to weeks (7d, 4w): months and years have no fixed length";
    return false;
  }
  if (!times.calendar() && !within.bare) {
    message = "the times are " + std::string(timeFormName(times.form)) +
              " of no calendar: give --within as a number of them, without a unit";
    return false;
  }
  return true;
}

WithinProjection::WithinProjection(const TwoPartGraph& source, const TimeColumn& times, unsigned char part,
                                   const Duration& within, const KeepRule& rule)
    : keep(rule) {
  const std::size_t nodes = source.nodeCount();
  std::vector<std::uint32_t> indexInPart(nodes);
  std::uint32_t counts[2] = {0, 0};
  for (std::size_t n = 0; n < nodes; ++n) {
    indexInPart[n] = counts[source.nodeParts[n]]++;
    if (source.nodeParts[n] == part) projectedNodes.push_back(std::uint32_t(n));
  }
  const bool decimal = times.form == TimeForm::DOUBLE;
  if (decimal) {
    doubleKeys = std::get<Doubles>(times.instants.values);
    doubleDelta = within.amount;
  } else {
    // The cap of 9e18 below keeps the conversion within a signed 64-bit number, whose largest is
    // about 9.22e18.
    integerKeys = std::get<Integers>(times.instants.values);
    // Whole numbers of no calendar compare with a decimal delta as with its ceiling:
    // |t - t'| < 2.5 is |t - t'| < 3.
    integerDelta = times.calendar() ? within.microseconds : std::int64_t(std::ceil(std::min(within.amount, 9e18)));
  }
  auto earlier = [&](std::uint32_t a, std::uint32_t b) {
    return decimal ? doubleKeys[a] < doubleKeys[b] : integerKeys[a] < integerKeys[b];
  };
  // Records with a time, with their ends in each part.
  std::vector<std::uint32_t> records;
  for (std::size_t r = 0; r < source.edgeCount(); ++r)
    if (times.has(r)) records.push_back(std::uint32_t(r));
  // An edge may have its projected end as source or as target, so the node's part decides.
  auto ends = [&](std::uint32_t r, std::uint32_t& projectedEnd, std::uint32_t& otherEnd) {
    const bool sourceProjected = source.nodeParts[source.sources[r]] == part;
    projectedEnd = indexInPart[sourceProjected ? source.sources[r] : source.targets[r]];
    otherEnd = indexInPart[sourceProjected ? source.targets[r] : source.sources[r]];
  };
  // Both sides in one order each: by their node, then by time.
  auto fill = [&](bool byProjected, std::size_t count, std::vector<std::size_t>& starts,
                  std::vector<std::uint32_t>& sorted, std::vector<std::uint32_t>& far) {
    std::vector<std::uint32_t> order = records;
    std::vector<std::uint32_t> near(source.edgeCount()), away(source.edgeCount());
    // near is the end the order is grouped by and away the opposite one, both indexed by record;
    // records without a time keep zeros that are not read.
    for (std::uint32_t r : records) ends(r, byProjected ? near[r] : away[r], byProjected ? away[r] : near[r]);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (near[a] != near[b]) return near[a] < near[b];
      // Only the projected side also groups by the far end: walkWith() relies on u's records with
      // one neighbour standing together. The other side must be purely by time within a node, for
      // its binary search.
      if (byProjected && away[a] != away[b]) return away[a] < away[b];
      return earlier(a, b);
    });
    // Counts shifted by one, then summed: records at nodes 0, 0 and 2 of three give the starts 0,
    // 2, 2, 3, so node 1 has an empty range.
    starts.assign(count + 1, 0);
    for (std::uint32_t r : order) ++starts[near[r] + 1];
    for (std::size_t i = 0; i < count; ++i) starts[i + 1] += starts[i];
    sorted = order;
    far.clear();
    for (std::uint32_t r : order) far.push_back(away[r]);
  };
  fill(true, counts[part], projectedStarts, projectedRecords, projectedNeighbour);
  fill(false, counts[1 - part], otherStarts, otherRecords, otherNeighbour);

  describeProjection(source, part, Weighting(ProjectionWeight::COUNT, keep), std::nullopt, std::nullopt, projectedNodes,
                     projected);
  projected.name = source.name + " projected on " + source.partNames[part] + " within a time";
  projected.edges = this;
}

void WithinProjection::walk(ProjectedEdgeVisitor& visitor) const {
  // The constructor fills only one of the two key vectors, so the one with entries tells the type.
  if (doubleKeys.empty())
    walkWith(integerKeys, integerDelta, visitor);
  else
    walkWith(doubleKeys, doubleDelta, visitor);
}

template <typename Key>
void WithinProjection::walkWith(const std::vector<Key>& keys, Key delta, ProjectedEdgeVisitor& visitor) const {
  // The arrays are made once and serve every u; touched lists the entries to clear after each.
  const std::size_t np = projectedNodes.size();
  constexpr std::uint32_t NONE = ~std::uint32_t(0);
  std::vector<std::uint32_t> shared(np, 0), lastNeighbour(np, NONE), touched;
  for (std::uint32_t u = 0; u < np; ++u) {
    for (std::size_t k = projectedStarts[u]; k < projectedStarts[u + 1]; ++k) {
      const std::uint32_t w = projectedNeighbour[k];
      const Key t = keys[projectedRecords[k]];
      // w's records of times in (t - delta, t + delta), the first found by its time.
      const auto begin = otherRecords.begin() + std::ptrdiff_t(otherStarts[w]);
      const auto end = otherRecords.begin() + std::ptrdiff_t(otherStarts[w + 1]);
      // With w's times 1, 4, 6, 9, t = 6 and delta = 3, the search skips 1 and starts at 4; the
      // loop ends at 9, which is exactly 3 away and so does not count.
      auto from = std::partition_point(begin, end, [&](std::uint32_t r) { return atLeastApart(keys[r], t, delta); });
      for (auto at = from; at != end && !atLeastApart(t, keys[*at], delta); ++at) {
        const std::uint32_t v = otherNeighbour[std::size_t(at - otherRecords.begin())];
        // Each neighbour once a pair: u's records of one w come together.
        if (v <= u || lastNeighbour[v] == w) continue;
        // Marks v as counted for w, so further close records of the same pair with w add nothing.
        // Skipping v <= u above leaves each pair to its lower end and drops u's own records.
        lastNeighbour[v] = w;
        if (shared[v]++ == 0) touched.push_back(v);
      }
    }
    // Neighbours are met in order of w and time, so sorting is what hands out u's edges by
    // ascending v.
    std::sort(touched.begin(), touched.end());
    for (std::uint32_t v : touched) {
      if (keep.keeps(double(shared[v]))) visitor.edge(u, v, shared[v], double(shared[v]));
      // Only touched entries are reset, which avoids a pass over all nodes for each u. The mark
      // must go too: the next u may share the same w with v, and a stale mark would skip it.
      shared[v] = 0;
      lastNeighbour[v] = NONE;
    }
    touched.clear();
    // Asked once per u, so the visitor may still receive the rest of u's edges after it wants to
    // stop.
    if (visitor.stopped()) return;
  }
}

}  // namespace dyadform
