#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <string_view>

namespace dyadform {

namespace {

// What the node's fixed fields start with (the values of bipartite and type, and the opening of part's), by
// [projection][part]: the nodes of a projection, all of one part, have no type.
constexpr std::string_view NODE_PARTS[2][2] = {
    {"\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"4\" "
     "value=\"false\"/><attvalue for=\"1\" value=\"",
     "\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"4\" "
     "value=\"true\"/><attvalue for=\"1\" value=\""},
    {"\"><attvalues><attvalue for=\"0\" value=\"0\"/><attvalue for=\"1\" value=\"",
     "\"><attvalues><attvalue for=\"0\" value=\"1\"/><attvalue for=\"1\" value=\""},
};

// Node attributes: 0 bipartite, 4 type, 1 part, 2 name, a<k> the node's fields. Edge
// attributes: 3 the edge's value (unless it is the weight, which GEXF's own weight
// carries), b<k> its fields. The label is GEXF's own label of the element.
class GexfWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putAttribute(std::string_view id, std::string_view title, const char* type) {
    out.put("        <attribute id=\"");
    out.put(id);
    out.put("\" title=\"");
    putXmlAttribute(out, title);
    out.put("\" type=\"");
    out.put(type);
    out.put("\"/>\n");
  }

  void putAttributes(const Schema& fields, char prefix) {
    for (std::size_t k = 0; k < fields.size(); ++k)
      putAttribute(fieldId(prefix, k), fields[k].name, gexfTypeName(fields[k]));
  }

  void putValues(const Cells& cells, char prefix) {
    if (cells.size() > 0) putXmlCells(out, cells, prefix, "<attvalue for=\"", "\" value=\"", "\"/>", true);
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" "
        "version=\"1.2\">\n"
        "  <meta>\n    <creator>dyadform</creator>\n    <description>");
    putXmlText(out, graph.name);
    out.put(graph.directed ? "</description>\n  </meta>\n  <graph mode=\"static\" defaultedgetype=\"directed\">\n"
                           : "</description>\n  </meta>\n  <graph mode=\"static\" defaultedgetype=\"undirected\">\n");
    out.put("    <attributes class=\"node\">\n");
    putAttribute("0", "bipartite", "integer");
    if (!graph.projected) putAttribute("4", "type", "boolean");
    putAttribute("1", "part", "string");
    putAttribute("2", "name", "string");
    putAttributes(graph.nodeFields, 'a');
    out.put("    </attributes>\n");
    if (!graph.valueIsWeight || !graph.edgeFields.empty()) {
      out.put("    <attributes class=\"edge\">\n");
      if (!graph.valueIsWeight) putAttribute("3", graph.value.name, gexfTypeName(graph.value));
      putAttributes(graph.edgeFields, 'b');
      out.put("    </attributes>\n");
    }
    out.put("    <nodes>\n");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put("      <node id=\"");
    putNodeId(out, n);
    out.put("\" label=\"");
    putXmlAttribute(out, node.text);
    out.put(NODE_PARTS[info().projected][node.part]);
    putXmlAttribute(out, info().partNames[node.part]);
    out.put("\"/><attvalue for=\"2\" value=\"");
    putXmlAttribute(out, node.text);
    out.put("\"/>");
    putValues(node.fields, 'a');
    out.put("</attvalues></node>\n");
  }

  void putNodesDone() override { out.put("    </nodes>\n    <edges>\n"); }

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    putXmlEdgeStart(out, "      ", e, edge.source, edge.target);
    if (graph.labels) {
      out.put(" label=\"");
      putXmlAttribute(out, edge.label);
      out.put('"');
    }
    if (graph.valueIsWeight) {
      out.put(" weight=\"");
      putXmlAttributeValue(out, *edge.value, edge.valueRow);
      out.put('"');
      if (edge.fields.size() == 0) return out.put("/>\n");
      out.put("><attvalues>");
    } else if (edge.value->has(edge.valueRow)) {
      out.put("><attvalues><attvalue for=\"3\" value=\"");
      putXmlAttributeValue(out, *edge.value, edge.valueRow);
      out.put("\"/>");
    } else {
      // An edge of no value has no attvalue of the attribute.
      out.put("><attvalues>");
    }
    putValues(edge.fields, 'b');
    out.put("</attvalues></edge>\n");
  }

  void putEnd() override { out.put("    </edges>\n  </graph>\n</gexf>\n"); }
};

}  // namespace

std::unique_ptr<FormatWriter> makeGexfWriter(OutBuffer& out) { return std::make_unique<GexfWriter>(out); }

}  // namespace dyadform
