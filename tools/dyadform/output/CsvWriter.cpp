#include "output/Escape.h"
#include "output/FormatWriters.h"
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
    out.put(',');
    // No value (a node attribute of the other part): an empty cell.
    if (cells.column(k).has(cells.row)) putCsvValue(out, cells.column(k), cells.row);
  }
}

// The edge list names the ends by their texts and, in a two-part graph (where a text may
// stand for a node of each part), by their ids in the node list (--nodes), in its last
// two columns source_id and target_id: joined on those, no reader can take two nodes for
// one. The columns before them are where they always were.
class CsvEdgeWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    out.put("source,target,");
    putCsvField(out, graph.value.name, ',');
    if (graph.labels) out.put(",label");
    putNames(out, graph.edgeFields);
    if (!graph.projected) out.put(",source_id,target_id");
    out.put("\r\n");
  }

  void putNode(std::uint64_t, const NodeRecord&) override {}

  void putEdge(std::uint64_t, const EdgeRecord& edge) override {
    putCsvField(out, *edge.sourceText, ',');
    out.put(',');
    putCsvField(out, *edge.targetText, ',');
    out.put(',');
    // No value: an empty cell, as it was read.
    if (edge.value->has(edge.valueRow)) putCsvValue(out, *edge.value, edge.valueRow);
    if (info().labels) {
      out.put(',');
      putCsvField(out, edge.label, ',');
    }
    putValues(out, edge.fields);
    if (!info().projected) {
      out.put(',');
      putNodeId(out, edge.source);
      out.put(',');
      putNodeId(out, edge.target);
    }
    out.put("\r\n");
  }
};

class CsvNodeWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    // "type" after the columns the list has always had.
    out.put(info().projected ? "id,text,bipartite,part" : "id,text,bipartite,part,type");
    putNames(out, info().nodeFields);
    out.put("\r\n");
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    putNodeId(out, n);
    out.put(',');
    putCsvField(out, node.text, ',');
    out.put(node.part == 0 ? ",0," : ",1,");
    putCsvField(out, info().partNames[node.part], ',');
    if (!info().projected) out.put(node.part == 0 ? ",false" : ",true");
    putValues(out, node.fields);
    out.put("\r\n");
  }

  void putEdge(std::uint64_t, const EdgeRecord&) override {}
};

}  // namespace

std::unique_ptr<FormatWriter> makeCsvWriter(OutBuffer& out) { return std::make_unique<CsvEdgeWriter>(out); }

std::unique_ptr<FormatWriter> makeNodeListWriter(OutBuffer& out) { return std::make_unique<CsvNodeWriter>(out); }

}  // namespace dyadform
