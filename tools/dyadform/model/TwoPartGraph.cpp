#include "model/TwoPartGraph.h"

namespace dyadform {

std::string edgeValueAttributeName(const TwoPartGraph& graph) {
  const std::string& name = graph.edgeValue.name;
  for (const char* taken : {"label", "id", "key", "source", "target"})
    if (name == taken) return name + "_value";
  return name;
}

}  // namespace dyadform
