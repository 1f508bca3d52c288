#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <cmath>
#include <string>
#include <vector>

namespace dyadform {

namespace {

// Pajek's .net: "*Vertices N N1" for two modes, the N1 vertices of part 1 numbered first
// (1 to N1), then those of part 2, each with its text as label; then one line an edge
// ("*Edges", or "*Arcs" when directed) with the edge's weight: its value when that is a
// number (none for an edge of no value), else, after merging, the records it stands for,
// else none (each line is then one record). The part-2 lines wait in memory until every node has come.
class PajekWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    numbers.clear();
    placed[0] = placed[1] = 0;
    later.text.clear();
    out.put("*Vertices ");
    if (graph.projected) {
      out.putUnsigned(graph.partNodes[0] + graph.partNodes[1]);
    } else {
      out.putUnsigned(graph.partNodes[0] + graph.partNodes[1]);
      out.put(' ');
      out.putUnsigned(graph.partNodes[0]);
    }
    out.put('\n');
  }

  void putNode(std::uint64_t, const NodeRecord& node) override {
    const bool first = info().projected || node.part == 0;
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

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    const ColumnType type = edge.value->type();
    const bool weighted = !graph.valueIsPlaceholder && (type == ColumnType::INTEGER || type == ColumnType::DOUBLE);
    if (weighted && type == ColumnType::DOUBLE && edge.value->has(edge.valueRow) &&
        !std::isfinite(edge.value->real(edge.valueRow)))
      return refuseWeight(e, edge);
    out.putUnsigned(numbers[edge.source]);
    out.put(' ');
    out.putUnsigned(numbers[edge.target]);
    if (weighted) {
      // An edge of no value has no weight on its line.
      if (!edge.value->has(edge.valueRow)) return out.put('\n');
      out.put(' ');
      putScalar(out, *edge.value, edge.valueRow);
    } else if (graph.multiplicity) {
      out.put(' ');
      putScalar(out, edge.fields.column(*graph.multiplicity), edge.fields.row);
    }
    out.put('\n');
  }

  // Pajek's readers take a weight of digits only: igraph refuses inf, nan and any other
  // spelling of them, and no finite number could stand for them without changing the
  // value.
  void refuseWeight(std::uint64_t e, const EdgeRecord& edge) {
    StringSink text;
    {
      OutBuffer value(text, 32);
      value.putDouble(edge.value->real(edge.valueRow));
      value.flush();
    }
    std::string name = "e" + std::to_string(e);
    name += edge.label.empty() ? " (" + *edge.sourceText + " -- " + *edge.targetText + ")"
                               : " (" + std::string(edge.label) + ")";
    refuse("edge " + name + " has the weight " + text.text +
           ", which a Pajek file cannot hold (its readers take finite numbers only); write "
           "GraphML, GEXF or CSV, which keep it");
  }

  // The Pajek number of each node.
  std::vector<std::uint64_t> numbers;
  std::uint64_t placed[2] = {0, 0};
  StringSink later;
  OutBuffer laterOut{later, std::size_t(1) << 16};
};

}  // namespace

std::unique_ptr<FormatWriter> makePajekWriter(OutBuffer& out) { return std::make_unique<PajekWriter>(out); }

}  // namespace dyadform
