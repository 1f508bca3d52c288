#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

void writeNodeLinkJson(const TwoPartGraph& graph, OutBuffer& out) {
  out.put("{\"directed\": true, \"multigraph\": true, \"graph\": {\"name\": ");
  putJsonString(out, graph.name);
  out.put("},\n\"nodes\": [");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    const unsigned char part = graph.nodeParts[i];
    putJsonNode(out, i, part, graph.partNames[part], graph.nodeTexts[i], graph.nodeAttributes);
  }
  out.put("],\n\"links\": [");
  std::string valueName = edgeValueAttributeName(graph);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.element();
    out.put(e == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
    putNodeId(out, graph.sources[e]);
    out.put("\", \"target\": \"");
    putNodeId(out, graph.targets[e]);
    out.put("\", \"key\": ");
    out.putUnsigned(e);
    out.put(", ");
    putJsonString(out, valueName);
    out.put(": ");
    if (graph.edgeValue.type() == ColumnType::STRING) {
      putJsonString(out, graph.edgeValue.string(e));
    } else if (graph.edgeValue.type() == ColumnType::DOUBLE) {
      putJsonDouble(out, graph.edgeValue.real(e));
    } else {
      putScalar(out, graph.edgeValue, e);
    }
    out.put(", \"label\": ");
    putJsonString(out, graph.label(e));
    putJsonMembers(out, graph.edgeAttributes, e);
    out.put("}");
  }
  out.put("]}\n");
}

}  // namespace dyadform
