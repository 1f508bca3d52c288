/*
 * Writes a two-part graph as GEXF 1.2 in one forward pass: attribute declarations, then nodes,
 * then edges. Each value refers to its declaration by id, so the ids and prefixes in the
 * declarations and in the two loops must change together. The functions only fill the buffer;
 * flushing it and checking for errors is left to the caller.
 */
#include "Escape.h"
#include "Writers.h"

namespace dyadform {

namespace {

const char* gexfType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "integer";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

// Only the title is escaped. The id and type go out as they are and must be plain literals without
// markup characters.
void putAttribute(OutBuffer& out, const char* id, std::string_view title, const char* type) {
  out.put("        <attribute id=\"");
  out.put(id);
  out.put("\" title=\"");
  putXmlAttribute(out, title);
  out.put("\" type=\"");
  out.put(type);
  out.put("\"/>\n");
}

}  // namespace

void writeGexf(const TwoPartGraph& graph, OutBuffer& out) {
  out.put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" "
      "version=\"1.2\">\n"
      "  <meta>\n    <creator>dyadform</creator>\n    <description>");
  putXmlText(out, graph.name);
  out.put(
      "</description>\n  </meta>\n"
      "  <graph mode=\"static\" defaultedgetype=\"directed\">\n"
      "    <attributes class=\"node\">\n");
  // The fixed attributes use the bare ids 0 to 3. Computed ones get a prefix and their column
  // index, such as a0 for nodes and b0 for edges, so the two kinds cannot clash.
  putAttribute(out, "0", "bipartite", "integer");
  putAttribute(out, "1", "part", "string");
  putAttribute(out, "2", "name", "string");
  putGexfDeclarations(out, graph.nodeAttributes, "a");
  out.put("    </attributes>\n    <attributes class=\"edge\">\n");
  // Integers are declared "long" when the graph marks its edge values as wide.
  putAttribute(
      out, "3", edgeValueAttributeName(graph),
      graph.edgeValueWide && graph.edgeValueType == ColumnType::INTEGER ? "long" : gexfType(graph.edgeValueType));
  putGexfDeclarations(out, graph.edgeAttributes, "b");
  out.put("    </attributes>\n    <nodes>\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    // Must be 0 or 1: it selects the part's name below as well as the number written.
    unsigned char part = graph.nodeParts[i];
    out.put("      <node id=\"");
    putNodeId(out, i);
    out.put("\" label=\"");
    putXmlAttribute(out, graph.nodeTexts[i]);
    out.put(part == 0 ? "\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" value=\""
                      : "\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"1\" value=\"");
    putXmlAttribute(out, graph.partNames[part]);
    out.put("\"/><attvalue for=\"2\" value=\"");
    // The text already given as the label is repeated as the "name" attribute declared above.
    putXmlAttribute(out, graph.nodeTexts[i]);
    out.put("\"/>");
    putGexfValues(out, graph.nodeAttributes, i, "a");
    out.put("</attvalues></node>\n");
  }
  out.put("    </nodes>\n    <edges>\n");
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.put("      <edge id=\"");
    putEdgeId(out, e);
    out.put("\" source=\"");
    // Source and target are node indexes, written by the same function as the node ids above,
    // which is what makes the references match.
    putNodeId(out, graph.sources[e]);
    out.put("\" target=\"");
    putNodeId(out, graph.targets[e]);
    out.put("\" label=\"");
    putXmlAttribute(out, graph.label(e));
    out.put("\"><attvalues><attvalue for=\"3\" value=\"");
    // Strings may hold markup characters and need escaping; numbers and booleans do not.
    if (graph.edgeValueType == ColumnType::STRING) {
      putXmlAttribute(out, graph.stringValue(e));
    } else {
      putScalarValue(out, graph, e);
    }
    out.put("\"/>");
    putGexfValues(out, graph.edgeAttributes, e, "b");
    out.put("</attvalues></edge>\n");
  }
  out.put("    </edges>\n  </graph>\n</gexf>\n");
}

}  // namespace dyadform
