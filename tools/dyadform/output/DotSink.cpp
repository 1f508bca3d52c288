#include "output/Escape.h"
#include "output/Sinks.h"
#include "output/Values.h"

#include <vector>

namespace dyadform {

namespace {

// The two-part graph is drawn left to right with each part on one rank (two columns),
// so the sink keeps the ids of each part's nodes for the ranks written after the nodes.
class DotSink : public FormatSink {
 public:
  using FormatSink::FormatSink;

 private:
  void putAttributes(const Schema& fields, const Cells& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      out.put(", ");
      putDotString(out, fields[k].name);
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
    out.put(node.part == 0 ? ", bipartite=0, part=" : ", bipartite=1, part=");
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
      out.put(" [label=");
      putDotString(out, edge.label);
      out.put(", ");
      putDotString(out, graph.value.name);
      out.put('=');
      putDotValue(out, *edge.value, edge.valueRow);
    }
    putAttributes(graph.edgeFields, edge.fields);
    out.put("];\n");
  }

  void putEnd() override { out.put("}\n"); }

  std::vector<std::uint64_t> ranks[2];
};

}  // namespace

std::unique_ptr<FormatSink> makeDotSink(OutBuffer& out) { return std::make_unique<DotSink>(out); }

}  // namespace dyadform
