#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// Attributes are declared with their field's gexfKey as id. The node's text is also GEXF's
// own label of the node; the edge's label and its weight go to GEXF's own label and
// weight of the edge, and only there.
class GexfWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  static bool ownPlace(const Field& field) { return field.role == FieldRole::LABEL || field.role == FieldRole::WEIGHT; }

  void putAttribute(std::string_view id, std::string_view title, const char* type) {
    out.put("        <attribute id=\"");
    out.put(id);
    out.put("\" title=\"");
    putXmlAttribute(out, title);
    out.put("\" type=\"");
    out.put(type);
    out.put("\"/>\n");
  }

  // Declares the attributes of `fields` and keeps the opening of each one's <attvalue>
  // (empty for a field that has a place of its own).
  void putAttributes(const Schema& fields, std::vector<std::string>& opens) {
    opens.clear();
    for (const Field& field : fields) {
      if (ownPlace(field)) {
        opens.emplace_back();
        continue;
      }
      putAttribute(field.gexfKey, field.name, gexfTypeName(field));
      opens.push_back("<attvalue for=\"" + field.gexfKey + "\" value=\"");
    }
  }

  void putValues(OutBuffer& to, const std::vector<std::string>& opens, const Cells& cells) const {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (opens[k].empty() || !cells.column(k).has(cells.row)) continue;
      to.put(opens[k]);
      putXmlAttributeValue(to, cells.column(k), cells.row);
      to.put("\"/>");
    }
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
    putAttributes(graph.nodeFields, nodeOpens);
    out.put("    </attributes>\n");
    edgeValues = false;
    for (const Field& field : graph.edgeFields) edgeValues = edgeValues || !ownPlace(field);
    if (edgeValues) out.put("    <attributes class=\"edge\">\n");
    putAttributes(graph.edgeFields, edgeOpens);
    if (edgeValues) out.put("    </attributes>\n");
    edgeLabel = fieldOfRole(graph.edgeFields, FieldRole::LABEL);
    edgeWeight = fieldOfRole(graph.edgeFields, FieldRole::WEIGHT);
    out.put("    <nodes>\n");
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    to.put("      <node id=\"");
    putNodeId(to, n);
    to.put("\" label=\"");
    putXmlAttribute(to, node.text);
    to.put("\"><attvalues>");
    putValues(to, nodeOpens, node.fields);
    to.put("</attvalues></node>\n");
  }

  void putNodesDone() override { out.put("    </nodes>\n    <edges>\n"); }

  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override {
    putXmlEdgeStart(to, "      ", e, edge.source, edge.target);
    const Cells& cells = edge.fields;
    if (edgeLabel && cells.column(*edgeLabel).has(cells.row)) {
      to.put(" label=\"");
      putXmlAttributeValue(to, cells.column(*edgeLabel), cells.row);
      to.put('"');
    }
    if (edgeWeight && cells.column(*edgeWeight).has(cells.row)) {
      to.put(" weight=\"");
      putXmlAttributeValue(to, cells.column(*edgeWeight), cells.row);
      to.put('"');
    }
    if (!edgeValues) return to.put("/>\n");
    to.put("><attvalues>");
    putValues(to, edgeOpens, cells);
    to.put("</attvalues></edge>\n");
  }

  void putEnd() override { out.put("    </edges>\n  </graph>\n</gexf>\n"); }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }

  std::vector<std::string> nodeOpens, edgeOpens;
  // Whether edges have attribute values, and the fields with places of their own.
  bool edgeValues = false;
  std::optional<std::size_t> edgeLabel, edgeWeight;
};

}  // namespace

std::unique_ptr<FormatWriter> makeGexfWriter(OutBuffer& out) { return std::make_unique<GexfWriter>(out); }

}  // namespace dyadform
