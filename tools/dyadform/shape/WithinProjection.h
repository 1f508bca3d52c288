// The projection of a two-part graph with times within a delta (--within D): two nodes u
// and v of the projected part are joined for each neighbour w that they met less than D
// apart, a record u-w at time t and a record v-w at time t' with |t - t'| < D; the weight
// counts those neighbours (each once, however many records of theirs are that close).
// Records without a time join nothing. Edges come out as those of the plain projection
// do (model/ProjectedGraph.h): u < v, in increasing u, then v, those whose weight the
// keep-rule keeps.
//
// D is a fixed length (a unit up to weeks) for calendar times, a bare number for the
// others (model/Duration.h).
//
// Cost: one sort of the records by neighbour and time; then, for each record u-w at t,
// a binary search among w's records and one step a record of w less than D from t: a
// short D costs little more than the records, a D longer than every span costs what the
// plain projection does. Memory: 12 bytes a record and 8 a projected node.
#ifndef DYADFORM_WITHINPROJECTION_H
#define DYADFORM_WITHINPROJECTION_H

#include "model/Duration.h"
#include "model/ProjectedGraph.h"
#include "model/TimeColumn.h"
#include "model/TwoPartGraph.h"
#include "shape/Weighting.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dyadform {

class WithinProjection : public ProjectedEdges {
 public:
  // Whether `within` fits `times` (a unit of fixed length for calendar times, a bare number
  // for the others); answers false with the message otherwise.
  static bool fits(const TimeColumn& times, const Duration& within, std::string& message);

  // `source`, whose edge r is record r of `times`, must outlive it; `within` must fit.
  WithinProjection(const TwoPartGraph& source, const TimeColumn& times, unsigned char part, const Duration& within,
                   const KeepRule& keep);

  const ProjectedGraph& graph() const { return projected; }
  void walk(ProjectedEdgeVisitor& visitor) const override;
  void appendShared(std::uint32_t, std::uint32_t, std::uint32_t, std::string&) const override {}

 private:
  template <typename Key>
  void walkWith(const std::vector<Key>& keys, Key delta, ProjectedEdgeVisitor& visitor) const;

  KeepRule keep;
  std::vector<std::uint32_t> projectedNodes;
  // Each record with a time, by projected node (u's from byProjected[u] to
  // byProjected[u + 1]), in increasing neighbour, then time; and by neighbour (w's from
  // byOther[w]), in increasing time: record numbers into `keys`, and the other end.
  std::vector<std::size_t> projectedStarts, otherStarts;
  std::vector<std::uint32_t> projectedRecords, projectedNeighbour;
  std::vector<std::uint32_t> otherRecords, otherNeighbour;
  // The records' times as keys, and the delta: integers, or doubles for decimal times.
  std::vector<std::int64_t> integerKeys;
  std::vector<double> doubleKeys;
  std::int64_t integerDelta = 0;
  double doubleDelta = 0;
  ProjectedGraph projected;
};

}  // namespace dyadform

#endif
