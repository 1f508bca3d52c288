/*
 * Writes a graph as GraphML text straight into the output buffer, element by element, keeping no
 * state of its own between calls. putBegin() declares the keys and opens the graph, putNode() and
 * putEdge() each append one complete element, and putEnd() closes what putBegin() opened, so it
 * has to come last. Declarations and data are tied together only by key ids, which both sides must
 * build alike.
 */
#include "output/Escape.h"
#include "output/Sinks.h"
#include "output/Values.h"

#include <string_view>

namespace dyadform {

namespace {

// Keys: g0 the graph's name; d0 bipartite, d1 part, d2 name of the nodes, a<k> their
// fields; d3 the edge's value, d4 its label, b<k> its fields.
class GraphMLSink : public FormatSink {
 public:
  using FormatSink::FormatSink;

 private:
  void putKey(std::string_view id, const char* domain, std::string_view name, const char* type) {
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

  // The id comes from the prefix and the field's position, so the third node field is a2.
  // putData() has to be given the same prefix, and cells in the order of this schema.
  void putKeys(const char* domain, const Schema& fields, char prefix) {
    for (std::size_t k = 0; k < fields.size(); ++k)
      putKey(fieldId(prefix, k), domain, fields[k].name, graphmlTypeName(fields[k]));
  }

  void putData(const Cells& cells, char prefix) {
    putXmlCells(out, cells, prefix, "<data key=\"", "\">", "</data>", false);
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
    putKey("g0", "graph", "name", "string");
    putKey("d0", "node", "bipartite", "long");
    putKey("d1", "node", "part", "string");
    putKey("d2", "node", "name", "string");
    putKeys("node", graph.nodeFields, 'a');
    putKey("d3", "edge", graph.value.name, graphmlTypeName(graph.value));
    // putEdge() tests the same flag, so d4 is used just when it is declared.
    if (graph.labels) putKey("d4", "edge", "label", "string");
    putKeys("edge", graph.edgeFields, 'b');
    // Both texts leave the g0 data element open for the graph's name.
    out.put(graph.directed ? "  <graph id=\"G\" edgedefault=\"directed\">\n    <data key=\"g0\">"
                           : "  <graph id=\"G\" edgedefault=\"undirected\">\n    <data key=\"g0\">");
    putXmlText(out, graph.name);
    out.put("</data>\n");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put("    <node id=\"");
    putNodeId(out, n);
    // Part 0 becomes bipartite 0 and any other part 1; node.part also indexes partNames, so it
    // must be below its size.
    out.put(node.part == 0 ? "\"><data key=\"d0\">0</data><data key=\"d1\">"
                           : "\"><data key=\"d0\">1</data><data key=\"d1\">");
    putXmlText(out, info().partNames[node.part]);
    out.put("</data><data key=\"d2\">");
    putXmlText(out, node.text);
    out.put("</data>");
    putData(node.fields, 'a');
    out.put("</node>\n");
  }

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    putXmlEdgeStart(out, "    ", e, edge.source, edge.target);
    out.put("><data key=\"d3\">");
    // The value has a column and row of its own, apart from the row of edge.fields.
    putXmlValue(out, *edge.value, edge.valueRow);
    out.put("</data>");
    if (info().labels) {
      out.put("<data key=\"d4\">");
      putXmlText(out, edge.label);
      out.put("</data>");
    }
    putData(edge.fields, 'b');
    out.put("</edge>\n");
  }

  void putEnd() override { out.put("  </graph>\n</graphml>\n"); }
};

}  // namespace

std::unique_ptr<FormatSink> makeGraphMLSink(OutBuffer& out) { return std::make_unique<GraphMLSink>(out); }

}  // namespace dyadform
