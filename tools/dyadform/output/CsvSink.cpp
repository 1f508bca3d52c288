/*
 * Writes a graph as CSV, either as a list of edges or as a list of nodes, with one FormatSink for
 * each. putBegin() writes the header row, and the row methods must put their cells in the same
 * order under the same conditions. Each list ignores the elements of the other kind. Rows end in
 * CRLF.
 */
#include "output/Escape.h"
#include "output/Sinks.h"
#include "output/Values.h"

namespace dyadform {

namespace {

void putNames(OutBuffer& out, const Schema& fields) {
  for (const Field& field : fields) {
    out.put(',');
    putCsvField(out, field.name, ',');
  }
}

void putValues(OutBuffer& out, const Cells& cells) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // The comma leads each cell, so a fixed column must already stand before these.
    out.put(',');
    putCsvValue(out, cells.column(k), cells.row);
  }
}

// The edge list names the ends by their texts; the node list (--nodes) gives them ids.
class CsvEdgeSink : public FormatSink {
 public:
  using FormatSink::FormatSink;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    out.put("source,target,");
    putCsvField(out, graph.value.name, ',');
    if (graph.labels) out.put(",label");
    putNames(out, graph.edgeFields);
    out.put("\r\n");
  }

  void putNode(std::uint64_t, const NodeRecord&) override {}

  void putEdge(std::uint64_t, const EdgeRecord& edge) override {
    putCsvField(out, edge.sourceText, ',');
    out.put(',');
    putCsvField(out, edge.targetText, ',');
    out.put(',');
    putCsvValue(out, *edge.value, edge.valueRow);
    // The same test as in putBegin(); if the two differed, the cells after it would shift against
    // their names.
    if (info().labels) {
      out.put(',');
      putCsvField(out, edge.label, ',');
    }
    putValues(out, edge.fields);
    out.put("\r\n");
  }
};

class CsvNodeSink : public FormatSink {
 public:
  using FormatSink::FormatSink;

 private:
  void putBegin() override {
    out.put("id,text,bipartite,part");
    putNames(out, info().nodeFields);
    out.put("\r\n");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    putNodeId(out, n);
    out.put(',');
    putCsvField(out, node.text, ',');
    // Part 0 is written as 0 and any other as 1. The number also indexes partNames, so part 1
    // gives ",1," and then partNames[1].
    out.put(node.part == 0 ? ",0," : ",1,");
    putCsvField(out, info().partNames[node.part], ',');
    putValues(out, node.fields);
    out.put("\r\n");
  }

  void putEdge(std::uint64_t, const EdgeRecord&) override {}
};

}  // namespace

// The sink writes into the caller's buffer, and the caller owns the sink returned.
std::unique_ptr<FormatSink> makeCsvSink(OutBuffer& out) { return std::make_unique<CsvEdgeSink>(out); }

std::unique_ptr<FormatSink> makeNodeListSink(OutBuffer& out) { return std::make_unique<CsvNodeSink>(out); }

}  // namespace dyadform
