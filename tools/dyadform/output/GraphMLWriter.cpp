#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

namespace {

const char* graphmlType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "int";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

}  // namespace

void writeGraphML(const TwoPartGraph& graph, OutBuffer& out) {
  putGraphmlOpening(out);
  putGraphmlKey(out, "g0", "graph", "name", "string");
  putGraphmlKey(out, "d0", "node", "bipartite", "long");
  putGraphmlKey(out, "d1", "node", "part", "string");
  putGraphmlKey(out, "d2", "node", "name", "string");
  putGraphmlKeys(out, "node", graph.nodeAttributes, "a");
  putGraphmlKey(out, "d3", "edge", edgeValueAttributeName(graph),
                graph.edgeValue.wide && graph.edgeValue.type() == ColumnType::INTEGER
                    ? "long"
                    : graphmlType(graph.edgeValue.type()));
  putGraphmlKey(out, "d4", "edge", "label", "string");
  putGraphmlKeys(out, "edge", graph.edgeAttributes, "b");
  out.put("  <graph id=\"G\" edgedefault=\"directed\">\n    <data key=\"g0\">");
  putXmlText(out, graph.name);
  out.put("</data>\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    const unsigned char part = graph.nodeParts[i];
    putGraphmlNode(out, i, part, graph.partNames[part], graph.nodeTexts[i], graph.nodeAttributes);
  }
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.element();
    out.put("    <edge id=\"");
    putEdgeId(out, e);
    out.put("\" source=\"");
    putNodeId(out, graph.sources[e]);
    out.put("\" target=\"");
    putNodeId(out, graph.targets[e]);
    out.put("\"><data key=\"d3\">");
    if (graph.edgeValue.type() == ColumnType::STRING) {
      putXmlText(out, graph.edgeValue.string(e));
    } else {
      putScalar(out, graph.edgeValue, e);
    }
    out.put("</data><data key=\"d4\">");
    putXmlText(out, graph.label(e));
    out.put("</data>");
    putGraphmlData(out, graph.edgeAttributes, e, "b");
    out.put("</edge>\n");
  }
  out.put("  </graph>\n</graphml>\n");
}

}  // namespace dyadform
