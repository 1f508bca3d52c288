#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <string>
#include <vector>

namespace dyadform {

namespace {

// networkx's node-link data: "key" on the links of a multigraph. Doubles that JSON cannot
// write (NaN, the infinities) are null, and so is an edge value that is missing (every
// link has the edge value's key); any other field of no value is left out of its
// element, as a node attribute of one part always was.
class JsonWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

  bool needsMultigraph() const override { return true; }

 private:
  // The opening of each field's member: ", \"name\": ".
  static void memberOpens(const Schema& fields, std::vector<std::string>& opens) {
    opens.clear();
    for (const Field& field : fields) {
      StringSink text;
      OutBuffer buffer(text, 64);
      buffer.put(", ");
      putJsonString(buffer, field.name);
      buffer.put(": ");
      buffer.flush();
      opens.push_back(text.text);
    }
  }

  void putMembers(OutBuffer& to, const Schema& fields, const std::vector<std::string>& opens,
                  const Cells& cells) const {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const bool has = cells.column(k).has(cells.row);
      if (!has && fields[k].role != FieldRole::VALUE) continue;
      to.put(opens[k]);
      if (has) {
        putJsonValue(to, cells.column(k), cells.row);
      } else {
        to.put("null");
      }
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(graph.directed ? "{\"directed\": true" : "{\"directed\": false");
    out.put(graph.multigraph ? ", \"multigraph\": true" : ", \"multigraph\": false");
    out.put(", \"graph\": {\"name\": ");
    putJsonString(out, graph.name);
    out.put("},\n\"nodes\": [");
    memberOpens(graph.nodeFields, nodeOpens);
    memberOpens(graph.edgeFields, edgeOpens);
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    to.put(n == 0 ? "\n{\"id\": \"" : ",\n{\"id\": \"");
    putNodeId(to, n);
    to.put('"');
    putMembers(to, info().nodeFields, nodeOpens, node.fields);
    to.put("}");
  }

  void putNodesDone() override { out.put("],\n\"links\": ["); }

  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    to.put(e == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
    putNodeId(to, edge.source);
    to.put("\", \"target\": \"");
    putNodeId(to, edge.target);
    to.put('"');
    if (graph.multigraph) {
      to.put(", \"key\": ");
      to.putUnsigned(e);
    }
    putMembers(to, graph.edgeFields, edgeOpens, edge.fields);
    to.put("}");
  }

  void putEnd() override { out.put("]}\n"); }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }

  std::vector<std::string> nodeOpens, edgeOpens;
};

}  // namespace

std::unique_ptr<FormatWriter> makeJsonWriter(OutBuffer& out) { return std::make_unique<JsonWriter>(out); }

}  // namespace dyadform
