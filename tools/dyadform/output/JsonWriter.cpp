#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <string_view>

namespace dyadform {

namespace {

// What the node's fixed fields start with (bipartite, type and the name "part"), by [projection][part]:
// the nodes of a projection, all of one part, have no type.
constexpr std::string_view NODE_PARTS[2][2] = {
    {"\", \"bipartite\": 0, \"type\": false, \"part\": ", "\", \"bipartite\": 1, \"type\": true, \"part\": "},
    {"\", \"bipartite\": 0, \"part\": ", "\", \"bipartite\": 1, \"part\": "},
};

// networkx's node-link data: "key" on the links of a multigraph. Doubles that JSON cannot
// write (NaN, the infinities) are null, and so is an edge value that is missing; a field
// of no value is left out of its element, as a node attribute of one part always was.
class JsonWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

  bool needsMultigraph() const override { return true; }

 private:
  void putMembers(const Schema& fields, const Cells& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (!cells.column(k).has(cells.row)) continue;
      out.put(", ");
      putJsonString(out, fields[k].name);
      out.put(": ");
      putJsonValue(out, cells.column(k), cells.row);
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(graph.directed ? "{\"directed\": true" : "{\"directed\": false");
    out.put(graph.multigraph ? ", \"multigraph\": true" : ", \"multigraph\": false");
    out.put(", \"graph\": {\"name\": ");
    putJsonString(out, graph.name);
    out.put("},\n\"nodes\": [");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put(n == 0 ? "\n{\"id\": \"" : ",\n{\"id\": \"");
    putNodeId(out, n);
    out.put(NODE_PARTS[info().projected][node.part]);
    putJsonString(out, info().partNames[node.part]);
    out.put(", \"name\": ");
    putJsonString(out, node.text);
    putMembers(info().nodeFields, node.fields);
    out.put("}");
  }

  void putNodesDone() override { out.put("],\n\"links\": ["); }

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    out.put(e == 0 ? "\n{\"source\": \"" : ",\n{\"source\": \"");
    putNodeId(out, edge.source);
    out.put("\", \"target\": \"");
    putNodeId(out, edge.target);
    out.put('"');
    if (graph.multigraph) {
      out.put(", \"key\": ");
      out.putUnsigned(e);
    }
    out.put(", ");
    putJsonString(out, graph.value.name);
    out.put(": ");
    // Every link has the edge value's key; one of no value holds null.
    if (edge.value->has(edge.valueRow)) {
      putJsonValue(out, *edge.value, edge.valueRow);
    } else {
      out.put("null");
    }
    if (graph.labels) {
      out.put(", \"label\": ");
      putJsonString(out, edge.label);
    }
    putMembers(graph.edgeFields, edge.fields);
    out.put("}");
  }

  void putEnd() override { out.put("]}\n"); }
};

}  // namespace

std::unique_ptr<FormatWriter> makeJsonWriter(OutBuffer& out) { return std::make_unique<JsonWriter>(out); }

}  // namespace dyadform
