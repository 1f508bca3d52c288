#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace dyadform {

namespace {

// Pajek's .net: "*Vertices N" for one part, "*Vertices N N1" for two modes, the N1
// vertices of part 1 numbered first (1 to N1), then those of part 2, each with its text
// as label; then one line an edge ("*Edges", or "*Arcs" when directed) with the edge's
// weight: its entry field (entryField()) when it has one (none for an edge of no value),
// else, after merging, the records it stands for, else none (each line is then one
// record). The part-2 lines
// wait in memory until every node has come.
class PajekWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    numbers.clear();
    placed[0] = placed[1] = 0;
    later.text.clear();
    entry = entryField(graph.edgeFields);
    records = fieldOfRole(graph.edgeFields, FieldRole::RECORDS);
    label = fieldOfRole(graph.edgeFields, FieldRole::LABEL);
    std::uint64_t all = 0;
    for (std::uint64_t count : graph.partNodes) all += count;
    out.put("*Vertices ");
    out.putUnsigned(all);
    if (graph.partNodes.size() > 1) {
      out.put(' ');
      out.putUnsigned(graph.partNodes[0]);
    }
    out.put('\n');
  }

  void putNode(OutBuffer&, std::uint64_t, const NodeRecord& node) override {
    const bool first = node.part == 0;
    const std::uint64_t number = first ? ++placed[0] : info().partNodes[0] + ++placed[1];
    numbers.push_back(number);
    OutBuffer& to = first ? out : laterOut;
    to.putUnsigned(number);
    to.put(' ');
    putQuotedLine(to, node.text);
    to.put('\n');
  }

  void putNodesDone() override {
    laterOut.flush();
    out.put(later.text);
    later.text.clear();
    later.text.shrink_to_fit();
    out.put(info().directed ? "*Arcs\n" : "*Edges\n");
  }

  void putEdge(OutBuffer& to, std::uint64_t e, const EdgeRecord& edge) override {
    const Cells& cells = edge.fields;
    if (entry && cells.column(*entry).type() == ColumnType::DOUBLE && cells.column(*entry).has(cells.row) &&
        !std::isfinite(cells.column(*entry).real(cells.row)))
      return refuseWeight(e, edge);
    to.putUnsigned(numbers[edge.source]);
    to.put(' ');
    to.putUnsigned(numbers[edge.target]);
    if (std::optional<std::size_t> weight = entry ? entry : records; weight && cells.column(*weight).has(cells.row)) {
      to.put(' ');
      putScalar(to, cells.column(*weight), cells.row);
    }
    to.put('\n');
  }

  // Pajek's readers take a weight of digits only: igraph refuses inf, nan and any other
  // spelling of them, and no finite number could stand for them without changing the
  // value.
  void refuseWeight(std::uint64_t e, const EdgeRecord& edge) {
    const Cells& cells = edge.fields;
    std::string name = "e" + std::to_string(e);
    if (label && cells.column(*label).has(cells.row)) {
      name += " (" + std::string(cells.column(*label).string(cells.row)) + ")";
    } else {
      name += " (" + *edge.sourceText + " -- " + *edge.targetText + ")";
    }
    refuseEdge(e, "edge " + name + " has the weight " + cells.column(*entry).text(cells.row) +
                      ", which a Pajek file cannot hold (its readers take finite numbers only); write "
                      "GraphML, GEXF or CSV, which keep it");
  }

  // An edge's line reads only the numbers of its ends; a node's number follows the
  // nodes of its part before it, so nodes come one by one.
  bool formatsEdgesApart() const override { return true; }

  // The edge fields that give an edge's weight, and its label.
  std::optional<std::size_t> entry, records, label;
  // The Pajek number of each node.
  std::vector<std::uint64_t> numbers;
  std::uint64_t placed[2] = {0, 0};
  StringSink later;
  OutBuffer laterOut{later, std::size_t(1) << 16};
};

}  // namespace

std::unique_ptr<FormatWriter> makePajekWriter(OutBuffer& out) { return std::make_unique<PajekWriter>(out); }

}  // namespace dyadform
