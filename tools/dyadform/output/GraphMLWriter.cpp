#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// The attr.name of each field of one domain (the nodes', the edges'): an XML NMTOKEN,
// as the schema wants. A name that is one already is kept, unless an earlier field took
// it; any other is mapped by xmlNameToken() and, should that give a name taken by
// another field, "_2", "_3"... appended, so names stay distinct. The mapping depends only
// on the names of the domain, so the same columns always give the same keys.
std::vector<std::string> keyNames(const Schema& fields) {
  std::vector<std::string> taken;
  auto isTaken = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) != taken.end(); };
  std::vector<std::string> names(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string& name = fields[k].name;
    if (xmlNameToken(name) == name && !isTaken(name)) taken.push_back(names[k] = name);
  }
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (!names[k].empty()) continue;
    std::string token = xmlNameToken(fields[k].name);
    std::string name = token;
    for (int n = 2; isTaken(name); ++n) name = token + "_" + std::to_string(n);
    taken.push_back(names[k] = name);
  }
  return names;
}

// Keys: "g0" the graph's name, then the fields' own (graphmlKey). A key whose attr.name
// is not the field's name has the name as its <desc>.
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

  // The texts around the <data> of a domain's fields, joined so that an element takes
  // one piece of text between two values: `first[k]` ends the element's start tag and
  // opens field k's <data>, `next[k]` closes the <data> before and opens k's; `end` and
  // `endData` close the element, after no <data> or after one.
  struct DataTexts {
    std::vector<std::string> first, next;
    std::string end, endData;
  };

  // Declares the keys of `fields` and makes the texts around their <data>.
  void putKeys(const char* domain, const Schema& fields, DataTexts& texts) {
    const std::vector<std::string> names = keyNames(fields);
    texts.first.clear();
    texts.next.clear();
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::string& id = fields[k].graphmlKey;
      putKey(id, domain, names[k], graphmlTypeName(fields[k]), fields[k].name);
      texts.first.push_back("><data key=\"" + id + "\">");
      texts.next.push_back("</data><data key=\"" + id + "\">");
    }
    texts.end = "></" + std::string(domain) + ">\n";
    texts.endData = "</data></" + std::string(domain) + ">\n";
  }

  // The rest of an element from the end of its start tag.
  void putData(OutBuffer& to, const DataTexts& texts, const Cells& cells) const {
    bool inData = false;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (!cells.column(k).has(cells.row)) continue;
      to.put(inData ? texts.next[k] : texts.first[k]);
      putXmlValue(to, cells.column(k), cells.row);
      inData = true;
    }
    to.put(inData ? texts.endData : texts.end);
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n");
    putKey("g0", "graph", "name", "string", "name");
    putKeys("node", graph.nodeFields, nodeTexts);
    putKeys("edge", graph.edgeFields, edgeTexts);
    out.put(graph.directed ? "  <graph id=\"G\" edgedefault=\"directed\">\n    <data key=\"g0\">"
                           : "  <graph id=\"G\" edgedefault=\"undirected\">\n    <data key=\"g0\">");
    putXmlText(out, graph.name);
    out.put("</data>\n");
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    to.put("    <node id=\"");
    putNodeId(to, n);
    to.put('"');
    putData(to, nodeTexts, node.fields);
  }

  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override {
    putXmlEdgeStart(to, "    ", e, edge.source, edge.target);
    putData(to, edgeTexts, edge.fields);
  }

  void putEnd() override { out.put("  </graph>\n</graphml>\n"); }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }

  DataTexts nodeTexts, edgeTexts;
};

}  // namespace

std::unique_ptr<FormatWriter> makeGraphMLWriter(OutBuffer& out) { return std::make_unique<GraphMLWriter>(out); }

}  // namespace dyadform
