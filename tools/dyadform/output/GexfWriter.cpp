#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

// GEXF names its attribute types as the command names column types.
void writeGexf(const TwoPartGraph& graph, OutBuffer& out) {
  putGexfOpening(out, graph.name, "directed");
  putGexfAttribute(out, "0", "bipartite", "integer");
  putGexfAttribute(out, "1", "part", "string");
  putGexfAttribute(out, "2", "name", "string");
  putGexfDeclarations(out, graph.nodeAttributes, "a");
  out.put("    </attributes>\n    <attributes class=\"edge\">\n");
  putGexfAttribute(out, "3", edgeValueAttributeName(graph),
                   graph.edgeValue.wide && graph.edgeValue.type() == ColumnType::INTEGER
                       ? "long"
                       : columnTypeName(graph.edgeValue.type()));
  putGexfDeclarations(out, graph.edgeAttributes, "b");
  out.put("    </attributes>\n    <nodes>\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    const unsigned char part = graph.nodeParts[i];
    putGexfNode(out, i, part, graph.partNames[part], graph.nodeTexts[i], graph.nodeAttributes);
  }
  out.put("    </nodes>\n    <edges>\n");
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.element();
    out.put("      <edge id=\"");
    putEdgeId(out, e);
    out.put("\" source=\"");
    putNodeId(out, graph.sources[e]);
    out.put("\" target=\"");
    putNodeId(out, graph.targets[e]);
    out.put("\" label=\"");
    putXmlAttribute(out, graph.label(e));
    out.put("\"><attvalues><attvalue for=\"3\" value=\"");
    if (graph.edgeValue.type() == ColumnType::STRING) {
      putXmlAttribute(out, graph.edgeValue.string(e));
    } else {
      putScalar(out, graph.edgeValue, e);
    }
    out.put("\"/>");
    putGexfValues(out, graph.edgeAttributes, e, "b");
    out.put("</attvalues></edge>\n");
  }
  out.put("    </edges>\n  </graph>\n</gexf>\n");
}

}  // namespace dyadform
