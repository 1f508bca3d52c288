#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <unordered_map>
#include <vector>

namespace dyadform {

namespace {

// Matrix Market's coordinate format, one entry a line ("row column value", from 1).
//
// The two-part graph is its biadjacency matrix: rows the nodes of part 1, columns those
// of part 2, each in the order of the node list; the entry of a pair is its edges' value
// when that is a number (summed over the pair's records when they are not merged), else
// the number of records. Records of no value add nothing to their pair's entry; a pair
// none of whose records has a value has the entry nan, which makes the matrix real (an
// integer matrix has no nan). The header counts the entries, so the writer keeps one
// entry per distinct pair and writes them, in the order their pairs are first met, at
// the end.
//
// The projection is its symmetric weight matrix, the lower triangle only (the format's
// "symmetric"); its entries are written as they come, after a header that needs the
// number of edges first (needsEdgeCount()).
class MatrixMarketWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

  bool needsEdgeCount() const override { return true; }

 private:
  struct Entry {
    std::uint64_t row, column;
    std::int64_t integer;
    double real;
    // Whether some record of the pair has a value.
    bool valued;
  };

  // The entries hold the value, or else the count of records.
  bool valueEntries() const {
    const ColumnType type = info().value.type;
    return !info().valueIsPlaceholder && (type == ColumnType::INTEGER || type == ColumnType::DOUBLE);
  }

  void putHeader(bool real, const char* symmetry, std::uint64_t rows, std::uint64_t columns, std::uint64_t count) {
    const GraphInfo& graph = info();
    out.put("%%MatrixMarket matrix coordinate ");
    out.put(real ? "real " : "integer ");
    out.put(symmetry);
    out.put("\n% ");
    if (graph.projected) {
      out.put("rows and columns ");
      putQuotedLine(out, graph.partNames[0]);
    } else {
      out.put("rows ");
      putQuotedLine(out, graph.partNames[0]);
      out.put(", columns ");
      putQuotedLine(out, graph.partNames[1]);
    }
    out.put(", entries ");
    if (valueEntries()) {
      putQuotedLine(out, graph.value.name);
    } else {
      out.put("the number of records");
    }
    out.put('\n');
    out.putUnsigned(rows);
    out.put(' ');
    out.putUnsigned(columns);
    out.put(' ');
    out.putUnsigned(count);
    out.put('\n');
  }

  void putBegin() override {
    const GraphInfo& graph = info();
    indexes.clear();
    placed[0] = placed[1] = 0;
    entries.clear();
    pairs.clear();
    if (graph.projected) {
      const std::uint64_t n = graph.partNodes[0] + graph.partNodes[1];
      putHeader(graph.value.type == ColumnType::DOUBLE, "symmetric", n, n, graph.edgeCount.value_or(0));
    }
  }

  void putNode(std::uint64_t, const NodeRecord& node) override {
    indexes.push_back(++placed[info().projected ? 0 : node.part]);
  }

  void putEdge(std::uint64_t, const EdgeRecord& edge) override {
    const GraphInfo& graph = info();
    if (graph.projected) {
      // u < v: the entry (v, u) is in the lower triangle.
      out.putUnsigned(indexes[edge.target]);
      out.put(' ');
      out.putUnsigned(indexes[edge.source]);
      out.put(' ');
      putScalar(out, *edge.value, edge.valueRow);
      out.put('\n');
      return;
    }
    const std::uint64_t row = indexes[edge.source], column = indexes[edge.target];
    auto [at, added] = pairs.try_emplace((row << 32) | column, entries.size());
    if (added) entries.push_back({row, column, 0, 0, false});
    Entry& entry = entries[at->second];
    if (valueEntries() && !edge.value->has(edge.valueRow)) return;
    entry.valued = true;
    if (!valueEntries()) {
      entry.integer += graph.multiplicity ? edge.fields.column(*graph.multiplicity).integer(edge.fields.row) : 1;
    } else if (edge.value->type() == ColumnType::INTEGER) {
      entry.integer += edge.value->integer(edge.valueRow);
    } else {
      entry.real += edge.value->real(edge.valueRow);
    }
  }

  void putEnd() override {
    if (info().projected) return;
    bool unvalued = false;
    for (const Entry& entry : entries) unvalued = unvalued || !entry.valued;
    const bool real = valueEntries() && (info().value.type == ColumnType::DOUBLE || unvalued);
    putHeader(real, "general", placed[0], placed[1], entries.size());
    for (const Entry& entry : entries) {
      if (out.error() != 0) return;
      out.putUnsigned(entry.row);
      out.put(' ');
      out.putUnsigned(entry.column);
      out.put(' ');
      if (valueEntries() && !entry.valued) {
        out.put("nan");
      } else if (real && info().value.type == ColumnType::INTEGER) {
        out.putDouble(double(entry.integer));
      } else if (real) {
        out.putDouble(entry.real);
      } else {
        out.putInt(entry.integer);
      }
      out.put('\n');
    }
  }

  // The row or column of each node, from 1.
  std::vector<std::uint64_t> indexes;
  std::uint64_t placed[2] = {0, 0};
  std::vector<Entry> entries;
  // (row << 32 | column) -> index in entries.
  std::unordered_map<std::uint64_t, std::size_t> pairs;
};

}  // namespace

std::unique_ptr<FormatWriter> makeMatrixMarketWriter(OutBuffer& out) { return std::make_unique<MatrixMarketWriter>(out); }

}  // namespace dyadform
