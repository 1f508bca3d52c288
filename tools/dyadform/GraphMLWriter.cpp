/*
 * Writes a two-part graph as GraphML in one forward pass: the keys, the graph's name, the nodes
 * and then the edges. Every data element names a key declared at the top, so a key's id, its type
 * and the code that writes its values have to be changed together. Errors are not checked here;
 * they show when the caller flushes the buffer.
 */
#include "Escape.h"
#include "Writers.h"

namespace dyadform {

namespace {

// The integer name is "int" here, where GEXF says "integer", so the two writers cannot share one
// table.
const char* graphmlType(ColumnType type) {
  switch (type) {
    case ColumnType::INTEGER: return "int";
    case ColumnType::DOUBLE: return "double";
    case ColumnType::BOOLEAN: return "boolean";
    case ColumnType::STRING: break;
  }
  return "string";
}

// The name is the only argument escaped, because it can come from a column header. The others must
// be literals free of markup characters.
void putKey(OutBuffer& out, const char* id, const char* domain, std::string_view name, const char* type) {
  out.put("  <key id=\"");
  out.put(id);
  out.put("\" for=\"");
  out.put(domain);
  out.put("\" attr.name=\"");
  putXmlAttribute(out, name);
  out.put("\" attr.type=\"");
  out.put(type);
  out.put("\"/>\n");
}

}  // namespace

void writeGraphML(const TwoPartGraph& graph, OutBuffer& out) {
  out.put(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
  // Key ids must be unique in the whole document, across graph, node and edge. Hence d0 to d4 run
  // on from nodes to edges, and computed columns take the prefixes a and b.
  putKey(out, "g0", "graph", "name", "string");
  putKey(out, "d0", "node", "bipartite", "long");
  putKey(out, "d1", "node", "part", "string");
  putKey(out, "d2", "node", "name", "string");
  putGraphmlKeys(out, "node", graph.nodeAttributes, "a");
  // Wide integers are declared "long", as "int" would be too narrow for a reader.
  putKey(out, "d3", "edge", edgeValueAttributeName(graph),
         graph.edgeValueWide && graph.edgeValueType == ColumnType::INTEGER ? "long" : graphmlType(graph.edgeValueType));
  putKey(out, "d4", "edge", "label", "string");
  putGraphmlKeys(out, "edge", graph.edgeAttributes, "b");
  out.put("  <graph id=\"G\" edgedefault=\"directed\">\n    <data key=\"g0\">");
  putXmlText(out, graph.name);
  out.put("</data>\n");
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
    unsigned char part = graph.nodeParts[i];
    out.put("    <node id=\"");
    putNodeId(out, i);
    // The part's number is built into the literal, so d0 needs no number formatting for each node.
    out.put(part == 0 ? "\"><data key=\"d0\">0</data><data key=\"d1\">"
                      : "\"><data key=\"d0\">1</data><data key=\"d1\">");
    putXmlText(out, graph.partNames[part]);
    out.put("</data><data key=\"d2\">");
    putXmlText(out, graph.nodeTexts[i]);
    out.put("</data>");
    // The prefix must equal the one given to putGraphmlKeys for nodes, or the data would point to
    // undeclared keys.
    putGraphmlData(out, graph.nodeAttributes, i, "a");
    out.put("</node>\n");
  }
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    out.put("    <edge id=\"");
    putEdgeId(out, e);
    out.put("\" source=\"");
    putNodeId(out, graph.sources[e]);
    out.put("\" target=\"");
    putNodeId(out, graph.targets[e]);
    out.put("\"><data key=\"d3\">");
    // Escaped as element text, not as an attribute value, since it stands between tags. Numbers
    // and booleans need no escaping.
    if (graph.edgeValueType == ColumnType::STRING) {
      putXmlText(out, graph.stringValue(e));
    } else {
      putScalarValue(out, graph, e);
    }
    out.put("</data><data key=\"d4\">");
    // The label travels as ordinary data under d4, beside the value in d3.
    putXmlText(out, graph.label(e));
    out.put("</data>");
    putGraphmlData(out, graph.edgeAttributes, e, "b");
    out.put("</edge>\n");
  }
  out.put("  </graph>\n</graphml>\n");
}

}  // namespace dyadform
