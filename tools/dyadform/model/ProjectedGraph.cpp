#include "model/ProjectedGraph.h"

namespace dyadform {

ProjectedEdgeVisitor::~ProjectedEdgeVisitor() = default;

ProjectedEdges::~ProjectedEdges() = default;

}  // namespace dyadform
