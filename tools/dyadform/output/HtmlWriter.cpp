#include "layout/ForceAtlas2.h"
#include "model/Format.h"
#include "output/FormatWriters.h"
#include "output/HtmlPage.h"
#include "output/Values.h"

#include <optional>
#include <string>
#include <utility>

namespace dyadform {

namespace {

// The page needs the whole graph laid out, so this writer keeps it (HTML_NODE_LIMIT nodes
// and HTML_EDGE_LIMIT edges at most, refusing a larger graph at the first element past
// either) and lays it out and writes it at the end.
class HtmlWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    page = PageGraph();
    page.name = graph.name;
    page.projected = graph.partNames.size() == 1;
    page.partNames = graph.partNames;
    seed = graph.layoutSeed;
    shown.clear();
    for (std::size_t k = 0; k < graph.nodeFields.size(); ++k) {
      if (graph.nodeFields[k].role != FieldRole::DATA) continue;
      shown.push_back(k);
      page.fieldNames.push_back(graph.nodeFields[k].name);
    }
    page.fieldValues.resize(shown.size());
    weight = fieldOfRole(graph.edgeFields, FieldRole::WEIGHT);
    if (!weight) weight = fieldOfRole(graph.edgeFields, FieldRole::RECORDS);
    page.weightName = weight ? graph.edgeFields[*weight].name : "records";
  }

  void putNode(OutBuffer&, std::uint64_t n, const NodeRecord& node) override {
    if (n >= HTML_NODE_LIMIT) return refuseSize();
    page.texts.emplace_back(node.text);
    page.parts.push_back(static_cast<unsigned char>(node.part));
    for (std::size_t k = 0; k < shown.size(); ++k) {
      std::string& text = page.fieldValues[k].emplace_back();
      const ValueColumn& column = node.fields.column(shown[k]);
      if (column.has(node.fields.row)) column.appendText(text, node.fields.row);
    }
  }

  void putEdge(OutBuffer&, std::uint64_t e, const EdgeRecord& edge) override {
    if (e >= HTML_EDGE_LIMIT) return refuseSize();
    page.sources.push_back(edge.source);
    page.targets.push_back(edge.target);
    page.weights.push_back(weightOf(edge));
  }

  // A projection's weight, or the records a merged edge stands for; else 1.
  float weightOf(const EdgeRecord& edge) const {
    if (!weight) return 1;
    const ValueColumn& column = edge.fields.column(*weight);
    const std::size_t row = edge.fields.row;
    if (!column.has(row)) return 1;
    return float(column.type() == ColumnType::INTEGER ? double(column.integer(row)) : column.real(row));
  }

  void refuseSize() {
    refuse("the HTML view is made for at most " + std::to_string(HTML_NODE_LIMIT) + " nodes and " +
           std::to_string(HTML_EDGE_LIMIT) +
           " edges, and this graph has more, so nothing was written; keep fewer edges of a projection (--min-weight, "
           "--top-k or --backbone), or choose another format (" +
           formatNames([](const FormatInfo& other) { return other.nodeLimit == 0; }, ", ") + ")");
  }

  void putEnd() override {
    LayoutEdges laid{std::move(page.sources), std::move(page.targets), {}};
    // The layout's pull grows with the weight; a weight of 0 (or below) still keeps the
    // ends of an edge together a little.
    laid.weights.reserve(page.weights.size());
    for (float w : page.weights) laid.weights.push_back(w > 0 ? w : 0.01f);
    ForceAtlas2Settings settings;
    if (seed) settings.seed = *seed;
    Positions positions = forceAtlas2(page.texts.size(), laid, settings);
    page.sources = std::move(laid.sources);
    page.targets = std::move(laid.targets);
    page.x = std::move(positions.x);
    page.y = std::move(positions.y);
    putHtmlPage(out, page);
  }

  PageGraph page;
  // The node fields shown (those of the data), and the edge field of the weight.
  std::vector<std::size_t> shown;
  std::optional<std::size_t> weight;
  std::optional<std::uint64_t> seed;
};

}  // namespace

std::unique_ptr<FormatWriter> makeHtmlWriter(OutBuffer& out) { return std::make_unique<HtmlWriter>(out); }

}  // namespace dyadform
