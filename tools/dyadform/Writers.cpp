/*
 * Sends a graph to the writer of the chosen format, and makes the small texts a written graph
 * needs: the edge value's attribute name, its scalar text, and the node and edge ids.
 */
#include "Writers.h"

namespace dyadform {

TwoPartGraph::~TwoPartGraph() = default;

std::string edgeValueAttributeName(const TwoPartGraph& graph) {
  // The match is exact and case-sensitive: "id" becomes "id_value", while "Id" stays as it is.
  for (const char* taken : {"label", "id", "key", "source", "target"})
    if (graph.edgeValueName == taken) return graph.edgeValueName + "_value";
  return graph.edgeValueName;
}

// Virtual so that a graph whose values outgrow integerValue's int, such as the sums of merged
// edges, can write them itself.
void TwoPartGraph::putScalar(OutBuffer& out, std::size_t edge) const {
  switch (edgeValueType) {
    case ColumnType::INTEGER: out.putInt(integerValue(edge)); break;
    case ColumnType::DOUBLE: out.putDouble(doubleValue(edge)); break;
    case ColumnType::BOOLEAN: out.put(booleanValue(edge) ? "true" : "false"); break;
    case ColumnType::STRING: out.put(stringValue(edge)); break;
  }
}

void putScalarValue(OutBuffer& out, const TwoPartGraph& graph, std::size_t edge) { graph.putScalar(out, edge); }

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
    // Only the edges go out here; the node list has its own writer, writeCsvNodes.
    case Format::CSV: return writeCsvEdges(graph, out);
    case Format::SVG: return writeSvg(graph, out);
  }
}

}  // namespace dyadform
