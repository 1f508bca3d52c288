#include "output/Escape.h"
#include "output/Writers.h"

namespace dyadform {

void writeCsvEdges(const TwoPartGraph& graph, OutBuffer& out) {
  out.put("source,target,");
  putCsvField(out, edgeValueAttributeName(graph), ',');
  out.put(",label");
  putCsvNames(out, graph.edgeAttributes);
  out.put("\r\n");
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.element();
    putCsvField(out, graph.nodeTexts[graph.sources[e]], ',');
    out.put(',');
    putCsvField(out, graph.nodeTexts[graph.targets[e]], ',');
    out.put(',');
    if (graph.edgeValue.type() == ColumnType::STRING) {
      putCsvField(out, graph.edgeValue.string(e), ',');
    } else {
      putScalar(out, graph.edgeValue, e);
    }
    out.put(',');
    putCsvField(out, graph.label(e), ',');
    putCsvValues(out, graph.edgeAttributes, e);
    out.put("\r\n");
  }
}

void writeCsvNodes(const TwoPartGraph& graph, OutBuffer& out) {
  out.put("id,text,bipartite,part");
  putCsvNames(out, graph.nodeAttributes);
  out.put("\r\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    out.element();
    unsigned char part = graph.nodeParts[i];
    putNodeId(out, i);
    out.put(',');
    putCsvField(out, graph.nodeTexts[i], ',');
    out.put(part == 0 ? ",0," : ",1,");
    putCsvField(out, graph.partNames[part], ',');
    putCsvValues(out, graph.nodeAttributes, i);
    out.put("\r\n");
  }
}

}  // namespace dyadform
