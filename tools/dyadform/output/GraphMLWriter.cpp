#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// What the node's fixed fields start with (the data of bipartite and type, and the opening of part's), by
// [projection][part]: the nodes of a projection, all of one part, have no type.
constexpr std::string_view NODE_PARTS[2][2] = {
    {"\"><data key=\"d0\">0</data><data key=\"d5\">false</data><data key=\"d1\">",
     "\"><data key=\"d0\">1</data><data key=\"d5\">true</data><data key=\"d1\">"},
    {"\"><data key=\"d0\">0</data><data key=\"d1\">", "\"><data key=\"d0\">1</data><data key=\"d1\">"},
};

// The attr.name of each field of one domain (the nodes', the edges'): an XML NMTOKEN,
// as the schema wants. A name that is one already is kept; any other is mapped by
// xmlNameToken() and, should that give a name taken by a fixed field or by another
// field, "_2", "_3"... appended, so names stay distinct. The mapping depends only on the
// names of the domain, so the same columns always give the same keys.
std::vector<std::string> keyNames(const std::vector<std::string>& fixed, const std::vector<const Field*>& fields) {
  std::vector<std::string> taken = fixed;
  auto isTaken = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  std::vector<std::string> names(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string& name = fields[k]->name;
    if (xmlNameToken(name) == name && !isTaken(name)) taken.push_back(names[k] = name);
  }
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (!names[k].empty()) continue;
    std::string token = xmlNameToken(fields[k]->name);
    std::string name = token;
    for (int n = 2; isTaken(name); ++n) name = token + "_" + std::to_string(n);
    taken.push_back(names[k] = name);
  }
  return names;
}

// Keys: g0 the graph's name; d0 bipartite, d5 type, d1 part, d2 name of the nodes, a<k>
// their fields; d3 the edge's value, d4 its label, b<k> its fields. A key whose
// attr.name is not the field's name has the name as its <desc>.
class GraphMLWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putKey(std::string_view id, const char* domain, std::string_view name, const char* type,
              std::string_view original) {
    out.put("  <key id=\"");
    out.put(id);
    out.put("\" for=\"");
    out.put(domain);
    out.put("\" attr.name=\"");
    putXmlAttribute(out, name);
    out.put("\" attr.type=\"");
    out.put(type);
    if (name == original) return out.put("\"/>\n");
    out.put("\"><desc>");
    putXmlText(out, original);
    out.put("</desc></key>\n");
  }

  void putKey(std::string_view id, const char* domain, std::string_view name, const char* type) {
    putKey(id, domain, name, type, name);
  }

  void putKeys(const char* domain, const Schema& fields, const std::string* names, char prefix) {
    for (std::size_t k = 0; k < fields.size(); ++k)
      putKey(fieldId(prefix, k), domain, names[k], graphmlTypeName(fields[k]), fields[k].name);
  }

  void putData(const Cells& cells, char prefix) {
    if (cells.size() > 0) putXmlCells(out, cells, prefix, "<data key=\"", "\">", "</data>", false);
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
    std::vector<const Field*> fields;
    for (const Field& field : graph.nodeFields) fields.push_back(&field);
    std::vector<std::string> names = keyNames({"bipartite", "type", "part", "name"}, fields);
    putKey("g0", "graph", "name", "string");
    putKey("d0", "node", "bipartite", "long");
    if (!graph.projected) putKey("d5", "node", "type", "boolean");
    putKey("d1", "node", "part", "string");
    putKey("d2", "node", "name", "string");
    putKeys("node", graph.nodeFields, names.data(), 'a');
    fields = {&graph.value};
    for (const Field& field : graph.edgeFields) fields.push_back(&field);
    names = keyNames({"label"}, fields);
    putKey("d3", "edge", names[0], graphmlTypeName(graph.value), graph.value.name);
    if (graph.labels) putKey("d4", "edge", "label", "string");
    putKeys("edge", graph.edgeFields, names.data() + 1, 'b');
    out.put(graph.directed ? "  <graph id=\"G\" edgedefault=\"directed\">\n    <data key=\"g0\">"
                           : "  <graph id=\"G\" edgedefault=\"undirected\">\n    <data key=\"g0\">");
    putXmlText(out, graph.name);
    out.put("</data>\n");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put("    <node id=\"");
    putNodeId(out, n);
    out.put(NODE_PARTS[info().projected][node.part]);
    putXmlText(out, info().partNames[node.part]);
    out.put("</data><data key=\"d2\">");
    putXmlText(out, node.text);
    out.put("</data>");
    putData(node.fields, 'a');
    out.put("</node>\n");
  }

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    putXmlEdgeStart(out, "    ", e, edge.source, edge.target);
    out.put('>');
    // An edge of no value has no data of the key, as readers take a value left out.
    if (edge.value->has(edge.valueRow)) {
      out.put("<data key=\"d3\">");
      putXmlValue(out, *edge.value, edge.valueRow);
      out.put("</data>");
    }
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

std::unique_ptr<FormatWriter> makeGraphMLWriter(OutBuffer& out) { return std::make_unique<GraphMLWriter>(out); }

}  // namespace dyadform
