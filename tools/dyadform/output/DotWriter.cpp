#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <algorithm>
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
// so the writer keeps the part of each node for the ranks written after the nodes.
class DotWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  bool severalParts() const { return info().partNames.size() > 1; }

  void putName(OutBuffer& to, std::string_view name) const {
    putDotString(to, std::string(DATA_PREFIX) + std::string(name));
  }

  // "NAME=VALUE" for each field of the data, the node's part's as DOT's own, each after
  // ", " unless `first`.
  void putFields(OutBuffer& to, const Schema& fields, const Cells& cells, bool first) const {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const FieldRole role = fields[k].role;
      if (role == FieldRole::TEXT || role == FieldRole::LABEL || role == FieldRole::WEIGHT) continue;
      const ValueColumn& column = cells.column(k);
      if (!column.has(cells.row)) continue;
      if (!first) to.put(", ");
      first = false;
      if (role == FieldRole::PART) {
        to.put(fields[k].name);
        to.put('=');
        if (column.type() == ColumnType::STRING) {
          putDotString(to, column.string(cells.row));
        } else {
          putScalar(to, column, cells.row);
        }
        continue;
      }
      putName(to, fields[k].name);
      to.put('=');
      putDotValue(to, column, cells.row);
    }
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    out.put(graph.directed ? "digraph " : "graph ");
    putDotString(out, graph.name);
    out.put(severalParts() ? " {\n  rankdir=LR;\n  node [shape=box];\n" : " {\n  node [shape=box];\n");
    std::uint64_t all = 0;
    for (std::uint64_t count : graph.partNodes) all += count;
    parts.assign(severalParts() ? all : 0, 0);
    label = graph.drawLabels ? fieldOfRole(graph.edgeFields, FieldRole::LABEL) : std::nullopt;
    weight = fieldOfRole(graph.edgeFields, FieldRole::WEIGHT);
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    to.put("  ");
    putNodeId(to, n);
    to.put(" [label=");
    putDotString(to, node.text);
    putFields(to, info().nodeFields, node.fields, false);
    to.put("];\n");
    if (severalParts()) {
      // The graph's count of nodes made room for each: nodes formatted apart never resize.
      if (n >= parts.size()) parts.resize(n + 1);
      parts[n] = static_cast<unsigned char>(node.part);
    }
  }

  void putNodesDone() override {
    if (!severalParts()) return;
    const std::uint64_t count = std::min<std::uint64_t>(parts.size(), nodeCount());
    for (std::size_t rank = 0; rank < info().partNames.size(); ++rank) {
      out.put("  {rank=same;");
      for (std::uint64_t n = 0; n < count; ++n) {
        if (parts[n] != rank) continue;
        out.put(' ');
        putNodeId(out, n);
        out.put(';');
      }
      out.put("}\n");
    }
  }

  void putEdge(OutBuffer& to, std::uint64_t, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    const Cells& cells = edge.fields;
    to.put("  ");
    putNodeId(to, edge.source);
    to.put(graph.directed ? " -> " : " -- ");
    putNodeId(to, edge.target);
    to.put(" [");
    // DOT's own attributes first, then the fields.
    bool first = true;
    const ValueColumn* weighed = weight && cells.column(*weight).has(cells.row) ? &cells.column(*weight) : nullptr;
    if (label && cells.column(*label).has(cells.row)) {
      to.put("label=");
      putDotString(to, cells.column(*label).string(cells.row));
      first = false;
    } else if (weighed != nullptr) {
      // The weight as the edge's label, and as Graphviz's weight, which must be integral.
      to.put("label=");
      putDotValue(to, *weighed, cells.row);
      first = false;
    }
    if (weighed != nullptr && weighed->type() == ColumnType::INTEGER) {
      to.put(first ? "weight=" : ", weight=");
      putScalar(to, *weighed, cells.row);
      first = false;
    }
    putFields(to, graph.edgeFields, cells, first);
    to.put("];\n");
  }

  void putEnd() override { out.put("}\n"); }

  bool edgesNumbered() const override { return false; }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }

  // The part of each node of a graph of several parts, for the ranks.
  std::vector<unsigned char> parts;
  std::optional<std::size_t> label, weight;
};

}  // namespace

std::unique_ptr<FormatWriter> makeDotWriter(OutBuffer& out) { return std::make_unique<DotWriter>(out); }

}  // namespace dyadform
