#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// What the node's fixed fields start with (bipartite, type and the name part), by [projection][part]:
// the nodes of a projection, all of one part, have no type.
constexpr std::string_view NODE_PARTS[2][2] = {
    {", bipartite=0, type=false, part=", ", bipartite=1, type=true, part="},
    {", bipartite=0, part=", ", bipartite=1, part="},
};

// Graphviz reads every attribute it knows (style, URL, color...) as an order to draw, so
// the fields are written under DATA_PREFIX, which no attribute of Graphviz starts with;
// the only attributes Graphviz acts on are those set here (label, and the projection's
// weight). Edge labels are drawn only when asked: on most graphs they cover the drawing.
constexpr std::string_view DATA_PREFIX = "data_";

// The two-part graph is drawn left to right with each part on one rank (two columns),
// so the writer keeps the ids of each part's nodes for the ranks written after the nodes.
class DotWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putName(std::string_view name) { putDotString(out, std::string(DATA_PREFIX) + std::string(name)); }

  // `listed`: an attribute of the list is written already, so the next needs a comma.
  void putAttributes(const Schema& fields, const Cells& cells, bool listed = true) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (!cells.column(k).has(cells.row)) continue;
      if (listed) out.put(", ");
      listed = true;
      putName(fields[k].name);
      out.put('=');
      putDotValue(out, cells.column(k), cells.row);
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(graph.directed ? "digraph " : "graph ");
    putDotString(out, graph.name);
    out.put(graph.projected ? " {\n  node [shape=box];\n" : " {\n  rankdir=LR;\n  node [shape=box];\n");
    for (std::vector<std::uint64_t>& rank : ranks) rank.clear();
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put("  ");
    putNodeId(out, n);
    out.put(" [label=");
    putDotString(out, node.text);
    out.put(NODE_PARTS[info().projected][node.part]);
    putDotString(out, info().partNames[node.part]);
    putAttributes(info().nodeFields, node.fields);
    out.put("];\n");
    if (!info().projected) ranks[node.part].push_back(n);
  }

  void putNodesDone() override {
    if (info().projected) return;
    for (const std::vector<std::uint64_t>& rank : ranks) {
      out.put("  {rank=same;");
      for (std::uint64_t n : rank) {
        out.put(' ');
        putNodeId(out, n);
        out.put(';');
      }
      out.put("}\n");
    }
  }

  void putEdge(std::uint64_t, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    out.put("  ");
    putNodeId(out, edge.source);
    out.put(graph.directed ? " -> " : " -- ");
    putNodeId(out, edge.target);
    if (graph.valueIsWeight) {
      // The weight as the edge's label, and as Graphviz's weight, which must be integral.
      out.put(" [label=");
      putDotValue(out, *edge.value, edge.valueRow);
      if (edge.value->type() == ColumnType::INTEGER) {
        out.put(", weight=");
        putScalar(out, *edge.value, edge.valueRow);
      }
    } else {
      out.put(" [");
      const bool drawn = graph.labels && graph.drawLabels;
      if (drawn) {
        out.put("label=");
        putDotString(out, edge.label);
      }
      // An edge of no value has no attribute of it.
      const bool valued = edge.value->has(edge.valueRow);
      if (valued) {
        if (drawn) out.put(", ");
        putName(graph.value.name);
        out.put('=');
        putDotValue(out, *edge.value, edge.valueRow);
      }
      putAttributes(graph.edgeFields, edge.fields, drawn || valued);
      out.put("];\n");
      return;
    }
    putAttributes(graph.edgeFields, edge.fields);
    out.put("];\n");
  }

  void putEnd() override { out.put("}\n"); }

  std::vector<std::uint64_t> ranks[2];
};

}  // namespace

std::unique_ptr<FormatWriter> makeDotWriter(OutBuffer& out) { return std::make_unique<DotWriter>(out); }

}  // namespace dyadform
