#include "Writers.h"

namespace dyadform {

TwoPartGraph::~TwoPartGraph() = default;

std::string edgeValueAttributeName(const TwoPartGraph& graph) {
  for (const char* taken : {"label", "id", "key", "source", "target"})
    if (graph.edgeValueName == taken) return graph.edgeValueName + "_value";
  return graph.edgeValueName;
}

void putScalarValue(OutBuffer& out, const TwoPartGraph& graph, std::size_t edge) {
  switch (graph.edgeValueType) {
    case ColumnType::INTEGER: out.putInt(graph.integerValue(edge)); break;
    case ColumnType::DOUBLE: out.putDouble(graph.doubleValue(edge)); break;
    case ColumnType::BOOLEAN: out.put(graph.booleanValue(edge) ? "true" : "false"); break;
    case ColumnType::STRING: out.put(graph.stringValue(edge)); break;
  }
}

void putNodeId(OutBuffer& out, std::size_t node) {
  out.put('n');
  out.putUnsigned(node);
}

void putEdgeId(OutBuffer& out, std::size_t edge) {
  out.put('e');
  out.putUnsigned(edge);
}

void writeGraph(Format format, const TwoPartGraph& graph, OutBuffer& out) {
  switch (format) {
    case Format::GRAPHML: return writeGraphML(graph, out);
    case Format::GEXF: return writeGexf(graph, out);
    case Format::JSON: return writeNodeLinkJson(graph, out);
    case Format::DOT: return writeDot(graph, out);
    case Format::CSV: return writeCsvEdges(graph, out);
    case Format::SVG: return writeSvg(graph, out);
  }
}

}  // namespace dyadform
