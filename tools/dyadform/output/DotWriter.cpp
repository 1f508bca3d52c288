#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

namespace {

// Graphviz reads every attribute it knows (style, URL, color...) as an order to draw, so
// the fields are written under DATA_PREFIX, which no attribute of Graphviz starts with;
// the only attributes Graphviz acts on are those set here (label, and the projection's
// weight). The fields of the node's part (bipartite, type, part) are the graph's own,
// named by the command with names Graphviz does not know, and keep their names. Edge
// labels are drawn only when asked: on most graphs they cover the drawing.
constexpr std::string_view DATA_PREFIX = "data_";

// A graph of several parts is drawn left to right with each part on one rank (columns),
// so the writer keeps the ids of each part's nodes for the ranks written after the nodes.
class DotWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  bool severalParts() const { return info().partNames.size() > 1; }

  void putName(std::string_view name) { putDotString(out, std::string(DATA_PREFIX) + std::string(name)); }

  // "NAME=VALUE" for each field of the data, the node's part's as DOT's own, each after
  // ", " unless `first`.
  void putFields(const Schema& fields, const Cells& cells, bool first) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const FieldRole role = fields[k].role;
      if (role == FieldRole::TEXT || role == FieldRole::LABEL || role == FieldRole::WEIGHT) continue;
      const ValueColumn& column = cells.column(k);
      if (!column.has(cells.row)) continue;
      if (!first) out.put(", ");
      first = false;
      if (role == FieldRole::PART) {
        out.put(fields[k].name);
        out.put('=');
        if (column.type() == ColumnType::STRING) {
          putDotString(out, column.string(cells.row));
        } else {
          putScalar(out, column, cells.row);
        }
        continue;
      }
      putName(fields[k].name);
      out.put('=');
      putDotValue(out, column, cells.row);
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(graph.directed ? "digraph " : "graph ");
    putDotString(out, graph.name);
    out.put(severalParts() ? " {\n  rankdir=LR;\n  node [shape=box];\n" : " {\n  node [shape=box];\n");
    ranks.assign(graph.partNames.size(), {});
    label = graph.drawLabels ? fieldOfRole(graph.edgeFields, FieldRole::LABEL) : std::nullopt;
    weight = fieldOfRole(graph.edgeFields, FieldRole::WEIGHT);
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    out.put("  ");
    putNodeId(out, n);
    out.put(" [label=");
    putDotString(out, node.text);
    putFields(info().nodeFields, node.fields, false);
    out.put("];\n");
    if (severalParts()) ranks[node.part].push_back(n);
  }

  void putNodesDone() override {
    if (!severalParts()) return;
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
    const Cells& cells = edge.fields;
    out.put("  ");
    putNodeId(out, edge.source);
    out.put(graph.directed ? " -> " : " -- ");
    putNodeId(out, edge.target);
    out.put(" [");
    // DOT's own attributes first, then the fields.
    bool first = true;
    const ValueColumn* weighed = weight && cells.column(*weight).has(cells.row) ? &cells.column(*weight) : nullptr;
    if (label && cells.column(*label).has(cells.row)) {
      out.put("label=");
      putDotString(out, cells.column(*label).string(cells.row));
      first = false;
    } else if (weighed != nullptr) {
      // The weight as the edge's label, and as Graphviz's weight, which must be integral.
      out.put("label=");
      putDotValue(out, *weighed, cells.row);
      first = false;
    }
    if (weighed != nullptr && weighed->type() == ColumnType::INTEGER) {
      out.put(first ? "weight=" : ", weight=");
      putScalar(out, *weighed, cells.row);
      first = false;
    }
    putFields(graph.edgeFields, cells, first);
    out.put("];\n");
  }

  void putEnd() override { out.put("}\n"); }

  std::vector<std::vector<std::uint64_t>> ranks;
  std::optional<std::size_t> label, weight;
};

}  // namespace

std::unique_ptr<FormatWriter> makeDotWriter(OutBuffer& out) { return std::make_unique<DotWriter>(out); }

}  // namespace dyadform
