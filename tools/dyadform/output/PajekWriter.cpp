#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <optional>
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

  void putNode(std::uint64_t, const NodeRecord& node) override {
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

  void putEdge(std::uint64_t, const EdgeRecord& edge) override {
    out.putUnsigned(numbers[edge.source]);
    out.put(' ');
    out.putUnsigned(numbers[edge.target]);
    const Cells& cells = edge.fields;
    if (std::optional<std::size_t> weight = entry ? entry : records; weight && cells.column(*weight).has(cells.row)) {
      out.put(' ');
      putScalar(out, cells.column(*weight), cells.row);
    }
    out.put('\n');
  }

  // The edge fields that give an edge's weight.
  std::optional<std::size_t> entry, records;
  // The Pajek number of each node.
  std::vector<std::uint64_t> numbers;
  std::uint64_t placed[2] = {0, 0};
  StringSink later;
  OutBuffer laterOut{later, std::size_t(1) << 16};
};

}  // namespace

std::unique_ptr<FormatWriter> makePajekWriter(OutBuffer& out) { return std::make_unique<PajekWriter>(out); }

}  // namespace dyadform
