#include "model/ProjectedGraph.h"

namespace dyadform {

ProjectedEdgeVisitor::~ProjectedEdgeVisitor() = default;

ProjectedEdges::~ProjectedEdges() = default;

RangeVisitor::~RangeVisitor() = default;

void ProjectedEdges::walkRanges(WorkPool&, RangeVisitor& visitor) const {
  walk(visitor.slot(0));
  visitor.walked(1);
}

}  // namespace dyadform
