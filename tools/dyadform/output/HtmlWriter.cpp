#include "layout/ForceAtlas2.h"
#include "output/HtmlPage.h"
#include "output/FormatWriters.h"

#include <string>
#include <utility>

namespace dyadform {

namespace {

// The page needs the whole graph laid out, so this writer keeps it (HTML_NODE_LIMIT nodes
// and HTML_EDGE_LIMIT edges at most, refusing a larger graph at the first element past
// either) and lays it out and writes it at the end. Each edge's weight: a projection's
// weight, or the records a merged edge stands for.
class HtmlWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  void putBegin() override {
    const GraphInfo& graph = info();
    page = PageGraph();
    page.name = graph.name;
    page.projected = graph.projected;
    page.weightName = graph.projected ? graph.value.name : "records";
    page.partNames = {graph.partNames[0], graph.partNames[1]};
    for (const Field& field : graph.nodeFields) page.fieldNames.push_back(field.name);
    page.fieldValues.resize(graph.nodeFields.size());
  }

  void putNode(std::uint64_t n, const NodeRecord& node) override {
    if (n >= HTML_NODE_LIMIT) return refuseSize();
    page.texts.emplace_back(node.text);
    page.parts.push_back(node.part);
    for (std::size_t k = 0; k < node.fields.size(); ++k) {
      std::string& text = page.fieldValues[k].emplace_back();
      if (node.fields.column(k).has(node.fields.row)) node.fields.column(k).appendText(text, node.fields.row);
    }
  }

  void putEdge(std::uint64_t e, const EdgeRecord& edge) override {
    if (e >= HTML_EDGE_LIMIT) return refuseSize();
    page.sources.push_back(edge.source);
    page.targets.push_back(edge.target);
    page.weights.push_back(weightOf(edge));
  }

  float weightOf(const EdgeRecord& edge) const {
    const GraphInfo& graph = info();
    if (graph.projected) {
      const ValueColumn& value = *edge.value;
      return float(value.type() == ColumnType::INTEGER ? double(value.integer(edge.valueRow)) : value.real(edge.valueRow));
    }
    if (graph.multiplicity) return float(edge.fields.column(*graph.multiplicity).integer(edge.fields.row));
    return 1;
  }

  void refuseSize() {
    refuse("the HTML view is made for at most " + std::to_string(HTML_NODE_LIMIT) + " nodes and " +
           std::to_string(HTML_EDGE_LIMIT) +
           " edges, and this graph has more, so nothing was written; keep the heavier edges of a projection with "
           "--min-weight, or choose another format (graphml, gexf, json, dot, csv)");
  }

  void putEnd() override {
    LayoutEdges laid{std::move(page.sources), std::move(page.targets), {}};
    // The layout's pull grows with the weight; a weight of 0 (or below) still keeps the
    // ends of an edge together a little.
    laid.weights.reserve(page.weights.size());
    for (float w : page.weights) laid.weights.push_back(w > 0 ? w : 0.01f);
    Positions positions = forceAtlas2(page.texts.size(), laid, ForceAtlas2Settings{});
    page.sources = std::move(laid.sources);
    page.targets = std::move(laid.targets);
    page.x = std::move(positions.x);
    page.y = std::move(positions.y);
    putHtmlPage(out, page);
  }

  PageGraph page;
};

}  // namespace

std::unique_ptr<FormatWriter> makeHtmlWriter(OutBuffer& out) { return std::make_unique<HtmlWriter>(out); }

}  // namespace dyadform
