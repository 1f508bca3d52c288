#include "model/ProjectedGraph.h"

namespace dyadform {

ProjectedEdgeVisitor::~ProjectedEdgeVisitor() = default;

ProjectedEdges::~ProjectedEdges() = default;

bool parseProjectionWeight(std::string_view name, ProjectionWeight& weight) {
  for (ProjectionWeight w : {ProjectionWeight::COUNT, ProjectionWeight::NEWMAN, ProjectionWeight::JACCARD}) {
    if (name == projectionWeightName(w)) {
      weight = w;
      return true;
    }
  }
  return false;
}

const char* projectionWeightName(ProjectionWeight weight) {
  switch (weight) {
    case ProjectionWeight::NEWMAN: return "newman";
    case ProjectionWeight::JACCARD: return "jaccard";
    case ProjectionWeight::COUNT: break;
  }
  return "count";
}

}  // namespace dyadform
