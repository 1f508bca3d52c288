#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

void writeDot(const TwoPartGraph& graph, OutBuffer& out) {
  out.put("digraph ");
  putDotString(out, graph.name);
  out.put(" {\n  rankdir=LR;\n  node [shape=box];\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    const unsigned char part = graph.nodeParts[i];
    putDotNode(out, i, part, graph.partNames[part], graph.nodeTexts[i], graph.nodeAttributes);
  }
  // Each part on one rank: with rankdir=LR, two columns.
  for (unsigned char part = 0; part < 2; ++part) {
    out.put("  {rank=same;");
    for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
      if (graph.nodeParts[i] != part) continue;
      out.put(' ');
      putNodeId(out, i);
      out.put(';');
    }
    out.put("}\n");
  }
  std::string valueName = edgeValueAttributeName(graph);
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.element();
    out.put("  ");
    putNodeId(out, graph.sources[e]);
    out.put(" -> ");
    putNodeId(out, graph.targets[e]);
    out.put(" [label=");
    putDotString(out, graph.label(e));
    out.put(", ");
    putDotString(out, valueName);
    out.put('=');
    if (graph.edgeValue.type() == ColumnType::STRING) {
      putDotString(out, graph.edgeValue.string(e));
    } else {
      out.put('"');
      putScalar(out, graph.edgeValue, e);
      out.put('"');
    }
    putDotAttributes(out, graph.edgeAttributes, e);
    out.put("];\n");
  }
  out.put("}\n");
}

}  // namespace dyadform
