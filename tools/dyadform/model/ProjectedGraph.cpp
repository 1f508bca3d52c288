#include "model/ProjectedGraph.h"

namespace dyadform {

ProjectedEdgeVisitor::~ProjectedEdgeVisitor() = default;

}  // namespace dyadform
