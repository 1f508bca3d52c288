/*
 * Supplies the visitors' destructors and the walk in ranges for sources that have just one range.
 */
#include "model/ProjectedGraph.h"

namespace dyadform {

ProjectedEdgeVisitor::~ProjectedEdgeVisitor() = default;

ProjectedEdges::~ProjectedEdges() = default;

RangeVisitor::~RangeVisitor() = default;

// The stages run in order on the calling thread, all on slot 0; with no range to follow,
// handOver()'s answer changes nothing.
void ProjectedEdges::walkRanges(WorkPool&, RangeVisitor& visitor) const {
  walk(visitor.slot(0));
  visitor.walked(0);
  visitor.counted(0);
  visitor.ready(0);
  visitor.handOver(0);
}

}  // namespace dyadform
