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

// The edge list names the ends by their texts and, in a graph of several parts (where a
// text may stand for a node of each part), by their ids in the node list (--nodes), in
// its last two columns source_id and target_id: joined on those, no reader can take two
// nodes for one. The columns before them are where they always were.
class CsvEdgeWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  bool severalParts() const { return info().partNames.size() > 1; }

  void putBegin() override {
    out.put("source,target");
    putNames(out, info().edgeFields);
    if (severalParts()) out.put(",source_id,target_id");
    out.put("\r\n");
  }

  void putNode(OutBuffer&, std::uint64_t, const NodeRecord&) override {}

  void putEdge(OutBuffer& to, std::uint64_t, const EdgeRecord& edge) override {
    putCsvField(to, *edge.sourceText, ',');
    to.put(',');
    putCsvField(to, *edge.targetText, ',');
    putValues(to, edge.fields);
    if (severalParts()) {
      to.put(',');
      putNodeId(to, edge.source);
      to.put(',');
      putNodeId(to, edge.target);
    }
    to.put("\r\n");
  }

  bool edgesNumbered() const override { return false; }
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }
};

// The node list: each node's id, then its fields.
class CsvNodeWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    out.put("id");
    putNames(out, info().nodeFields);
    out.put("\r\n");
  }

  void putNode(OutBuffer& to, std::uint64_t n, const NodeRecord& node) override {
    putNodeId(to, n);
    putValues(to, node.fields);
    to.put("\r\n");
  }

  void putEdge(OutBuffer&, std::uint64_t, const EdgeRecord&) override {}
  bool formatsNodesApart() const override { return true; }
  bool formatsEdgesApart() const override { return true; }
};

}  // namespace

std::unique_ptr<FormatWriter> makeCsvWriter(OutBuffer& out) { return std::make_unique<CsvEdgeWriter>(out); }

std::unique_ptr<FormatWriter> makeNodeListWriter(OutBuffer& out) { return std::make_unique<CsvNodeWriter>(out); }

}  // namespace dyadform
