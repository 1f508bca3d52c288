#include "output/FormatWriter.h"

#include "output/FormatWriters.h"

namespace dyadform {

FormatWriter::~FormatWriter() = default;

void FormatWriter::begin(const GraphInfo& graph) {
  graphInfo = graph;
  refused.clear();
  nodes = edges = 0;
  nodesDone = false;
  putBegin();
}

void FormatWriter::node(const NodeRecord& node) {
  if (failed()) return;
  out.element();
  putNode(nodes++, node);
}

void FormatWriter::edge(const EdgeRecord& edge) {
  if (failed()) return;
  if (!nodesDone) {
    nodesDone = true;
    putNodesDone();
  }
  out.element();
  putEdge(edges++, edge);
}

void FormatWriter::end() {
  if (failed()) return;
  if (!nodesDone) {
    nodesDone = true;
    putNodesDone();
  }
  putEnd();
}

std::unique_ptr<FormatWriter> makeFormatWriter(Format format, OutBuffer& out) {
  switch (format) {
    case Format::GEXF: return makeGexfWriter(out);
    case Format::JSON: return makeJsonWriter(out);
    case Format::DOT: return makeDotWriter(out);
    case Format::CSV: return makeCsvWriter(out);
    case Format::SVG: return makeSvgWriter(out);
    case Format::PAJEK: return makePajekWriter(out);
    case Format::MTX: return makeMatrixMarketWriter(out);
    case Format::HTML: return makeHtmlWriter(out);
    case Format::GRAPHML: break;
  }
  return makeGraphMLWriter(out);
}

}  // namespace dyadform
