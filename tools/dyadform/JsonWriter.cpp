/*
 * Writes a two-part graph as node-link JSON: the graph's name, then the nodes, then one link per
 * edge. Both lists get their ids from putNodeId, so a link's source and target match the ids
 * written above it.
 */
#include "Escape.h"
#include "Writers.h"

namespace dyadform {

void writeNodeLinkJson(const TwoPartGraph& graph, OutBuffer& out) {
  out.put("{\"directed\": true, \"multigraph\": true, \"graph\": {\"name\": ");
  putJsonString(out, graph.name);
  out.put("},\n\"nodes\": [");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    unsigned char part = graph.nodeParts[i];
    out.put(i == 0 ? "\n{\"id\": \"" : ",\n{\"id\": \"");
    putNodeId(out, i);
    out.put(part == 0 ? "\", \"bipartite\": 0, \"part\": " : "\", \"bipartite\": 1, \"part\": ");
    putJsonString(out, graph.partNames[part]);
    out.put(", \"name\": ");
    putJsonString(out, graph.nodeTexts[i]);
    putJsonMembers(out, graph.nodeAttributes, i);
    out.put("}");
  }
  out.put("],\n\"links\": [");
  std::string valueName = edgeValueAttributeName(graph);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.put(e == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
    putNodeId(out, graph.sources[e]);
    out.put("\", \"target\": \"");
    putNodeId(out, graph.targets[e]);
    out.put("\", \"key\": ");
    // The edge's index is its key, so two links between the same nodes stay distinct in the
    // multigraph.
    out.putUnsigned(e);
    out.put(", ");
    putJsonString(out, valueName);
    out.put(": ");
    // Text needs quoting and escaping, and a double goes through putJsonDouble because JSON has no
    // nan or inf tokens.
    if (graph.edgeValueType == ColumnType::STRING) {
      putJsonString(out, graph.stringValue(e));
    } else if (graph.edgeValueType == ColumnType::DOUBLE) {
      putJsonDouble(out, graph.doubleValue(e));
    } else {
      putScalarValue(out, graph, e);
    }
    out.put(", \"label\": ");
    putJsonString(out, graph.label(e));
    putJsonMembers(out, graph.edgeAttributes, e);
    out.put("}");
  }
  out.put("]}\n");
}

}  // namespace dyadform
