#include "model/TwoPartGraph.h"

#include <algorithm>

namespace dyadform {

const std::vector<std::string>& reservedNodeNames() {
  static const std::vector<std::string> names = {"id", "text", "bipartite", "type", "part", "name", "label"};
  return names;
}

const std::vector<std::string>& reservedEdgeNames() {
  static const std::vector<std::string> names = {"id", "source", "target", "source_id", "target_id", "key", "label"};
  return names;
}

std::string edgeValueAttributeName(const TwoPartGraph& graph) {
  const std::string& name = graph.edgeValue.name;
  const std::vector<std::string>& reserved = reservedEdgeNames();
  // No reserved name ends in "_value", so one suffix always frees the name.
  if (std::find(reserved.begin(), reserved.end(), name) != reserved.end()) return name + "_value";
  return name;
}

}  // namespace dyadform
