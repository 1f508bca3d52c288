/*
 * Drives a format's hooks in a fixed order and numbers nodes and edges from 0. The hook between
 * nodes and edges runs once, at the first edge, or at the end for a graph without edges. After a
 * failure, elements and the ending are dropped.
 */
#include "output/FormatSink.h"

#include "output/Sinks.h"

namespace dyadform {

FormatSink::~FormatSink() = default;

void FormatSink::begin(const GraphInfo& graph) {
  graphInfo = graph;
  refused.clear();
  nodes = edges = 0;
  nodesDone = false;
  // Runs last, so that the format starts from cleared counts.
  putBegin();
}

void FormatSink::node(const NodeRecord& node) {
  if (failed()) return;
  out.element();
  putNode(nodes++, node);
}

void FormatSink::edge(const EdgeRecord& edge) {
  if (failed()) return;
  if (!nodesDone) {
    nodesDone = true;
    putNodesDone();
  }
  out.element();
  putEdge(edges++, edge);
}

void FormatSink::end() {
  if (failed()) return;
  if (!nodesDone) {
    nodesDone = true;
    putNodesDone();
  }
  putEnd();
}

std::unique_ptr<FormatSink> makeFormatSink(Format format, OutBuffer& out) {
  switch (format) {
    case Format::GEXF: return makeGexfSink(out);
    case Format::JSON: return makeJsonSink(out);
    case Format::DOT: return makeDotSink(out);
    case Format::CSV: return makeCsvSink(out);
    case Format::SVG: return makeSvgSink(out);
    case Format::PAJEK: return makePajekSink(out);
    case Format::MTX: return makeMatrixMarketSink(out);
    case Format::HTML: return makeHtmlSink(out);
    // GraphML leaves the switch for the return below, which also gives every path a result.
    case Format::GRAPHML: break;
  }
  return makeGraphMLSink(out);
}

}  // namespace dyadform
